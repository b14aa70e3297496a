#pragma once
// Indexing many notes at once: their rows are read and prepared on several threads while the
// calling thread writes them on one connection, and the writes are grouped into transactions of
// a batch each instead of one per note. The rebuild, the listing's catch-up with outside changes
// and the pack installs all index through here, with the same step a save uses.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/note_indexing.h"
#include "support/result.h"
#include "support/sqlite_db.h"

namespace qs {

using PreparedRow = Result<std::optional<IndexRow>>;

// Prepares the row of every path on worker threads and hands each outcome to `take` on the
// calling thread, in the order of `relatives`. At most a window of rows is held ahead of the
// taker, so memory stays the same whatever the count. The first failure `take` answers stops
// the preparing and is returned.
Status prepare_rows_in_order(const VaultRoot& root, const std::vector<std::string>& relatives,
                             const std::function<Status(std::size_t, PreparedRow&)>& take);

// Upserts and deletions gathered and written a batch at a time, each batch in one immediate
// transaction on the caller's connection. Rows of a batch that was written stay written when a
// later one fails.
class IndexBatchWriter {
public:
    static constexpr std::size_t kDefaultBatch = 512;

    explicit IndexBatchWriter(sqlite::Database& db, std::size_t batch = kDefaultBatch);
    ~IndexBatchWriter();  // writes what is left; the caller that wants the outcome calls flush()
    IndexBatchWriter(const IndexBatchWriter&) = delete;
    IndexBatchWriter& operator=(const IndexBatchWriter&) = delete;

    Status upsert(IndexRow row);
    Status remove(std::string id);
    Status flush();

private:
    sqlite::Database& m_db;
    std::size_t m_batch;
    std::vector<IndexRow> m_rows;
    std::vector<std::string> m_removals;
};

}  // namespace qs
