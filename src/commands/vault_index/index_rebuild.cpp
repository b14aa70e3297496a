// Both operations take the index's write lock first, then walk the vault and read and prepare
// the notes on several threads while this thread writes the rows, all in one transaction. So a
// failure on the way leaves the table exactly as it was, and a note that another call saves
// meanwhile keeps its row: a save that indexed before the lock wrote its file before the walk,
// which reads it, and a save that indexes later waits for the lock and writes after. A note that
// cannot be indexed (unreadable, not UTF-8, too large, not a file, a name the path rules refuse,
// a link leading out of the vault) is passed over so that the rest of the vault is still indexed.
#include "commands/vault_index/index_rebuild.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "commands/vault_files/vault_paths.h"
#include "commands/vault_files/vault_walk.h"
#include "commands/vault_index/index_batches.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/vault_index_db.h"
#include "support/safe_files.h"

namespace qs {
namespace {

// The vault-relative paths of every note, the index folders left out.
Result<std::vector<std::string>> collect_notes(const fs::path& root) {
    std::vector<std::string> notes;
    Status walked =
        walk_vault(root, root, VaultWalkOptions{true, true}, [&](const fs::path& entry, bool is_folder) -> Status {
            if (is_folder || !has_extension(path_text(entry.filename()), "md")) return ok_status();
            auto relative = relative_to_root(entry, root);
            if (!relative) return fail("Path error indexing vault.");
            notes.push_back(std::move(*relative));
            return ok_status();
        });
    if (!walked.ok()) return std::move(walked).take_error();
    return notes;
}

// The lock, the walk and the prepared rows of every note, handed one by one to `take`.
Status with_every_note_locked(const VaultRoot& root, const char* lead_in,
                              const std::function<Status(sqlite::Database&)>& before,
                              const std::function<Status(sqlite::Database&, const IndexRow&)>& take,
                              const std::function<Status(sqlite::Database&)>& after = nullptr) {
    QS_TRY(db, open_migrated_vault_index(root, IndexConnection::WholeVault));
    auto tx = sqlite::Transaction::begin(db, sqlite::TransactionMode::Immediate);
    if (!tx.ok()) return busy_said_plainly(fail(lead_in + tx.error()));
    QS_TRY(notes, collect_notes(root.canonical));
    QS_TEST_SEAM(test_seams::rebuild_walked());
    QS_CHECK(before(db));
    QS_CHECK(prepare_rows_in_order(root, notes, [&](std::size_t, PreparedRow& row) -> Status {
        if (!row.ok() || !row.value()) return ok_status();
        return take(db, *row.value());
    }));
    if (after) QS_CHECK(after(db));
    QS_TEST_SEAM(test_seams::rebuild_written());
    Status committed = tx->commit();
    if (!committed.ok()) return fail(lead_in + committed.error());
    return ok_status();
}

}  // namespace

#ifdef QS_TESTING
test_seams::Hook<> test_seams::rebuild_walked;
test_seams::Hook<> test_seams::rebuild_written;
#endif

Result<std::uint32_t> rebuild_vault_search_index(const std::string& vault_root) {
    QS_TRY(root, VaultRoot::resolve(vault_root));
    return rebuild_vault_search_index_at(root);
}

// A rebuild mends an index, and the vectors in it took hours of embedding: every note is read
// again and its row written afresh, but a row whose stored hash is the note's keeps its
// embedding, and rows the walk did not meet (notes gone, or no longer indexable) go at the end.
Result<std::uint32_t> rebuild_vault_search_index_at(const VaultRoot& root) {
    std::optional<KeepingRowWriter> writer;
    std::unordered_set<std::string> met;
    std::uint32_t count = 0;
    QS_CHECK(with_every_note_locked(
        root, "Could not clear vault index: ",
        [&](sqlite::Database& db) -> Status {
            writer.emplace(db);
            return ok_status();
        },
        [&](sqlite::Database&, const IndexRow& row) -> Status {
            QS_CHECK(writer->write(row));
            met.insert(row.id);
            ++count;
            return ok_status();
        },
        [&](sqlite::Database& db) -> Status {
            std::vector<std::string> gone;
            auto ids = db.prepare("SELECT id FROM documents");
            if (!ids.ok()) return fail("Could not clear vault index: " + ids.error());
            Status listed = sqlite::each_row(ids.value(), [&]() -> Status {
                std::string id = ids->column_text(0);
                if (!met.count(id)) gone.push_back(std::move(id));
                return ok_status();
            });
            if (!listed.ok()) return fail("Could not clear vault index: " + listed.error());
            auto remove = db.prepare("DELETE FROM documents WHERE id = ?1");
            if (!remove.ok()) return fail("Could not clear vault index: " + remove.error());
            for (const std::string& id : gone) {
                remove->reset();
                Status removed = remove->bind(1, id).run();
                if (!removed.ok()) return fail("Could not clear vault index: " + removed.error());
            }
            return ok_status();
        }));
    return count;
}

Result<std::uint32_t> backfill_vault_search_body_text(const std::string& vault_root) {
    QS_TRY(root, VaultRoot::resolve(vault_root));
    std::optional<Result<sqlite::Statement>> update;
    std::optional<IndexRowWriter> writer;
    std::uint32_t count = 0;
    QS_CHECK(with_every_note_locked(
        root, "Could not update body_text: ",
        [&](sqlite::Database& db) -> Status {
            // The stored vectors stay, but only beside the text they were computed from: a note
            // whose text changed since keeps no vector, which would otherwise pass for current
            // from now on (a rebuild and the listing judge a vector by this hash).
            update.emplace(
                db.prepare("UPDATE documents SET body_text = ?1, content_hash = ?2, metadata = ?3, updated_at = ?5, "
                           "embedding = CASE WHEN content_hash = ?2 THEN embedding ELSE NULL END WHERE id = ?4"));
            writer.emplace(db);
            return ok_status();
        },
        [&](sqlite::Database& db, const IndexRow& r) -> Status {
            Result<sqlite::Statement>& stmt = *update;
            Status updated = stmt.ok() ? Status(ok_status()) : Status(fail(stmt.error()));
            if (stmt.ok()) {
                stmt->reset();
                stmt->bind(1, r.body_text).bind(2, r.content_hash).bind(3, r.metadata).bind(4, r.id).bind(5, r.read_at);
                updated = stmt->run();
            }
            if (!updated.ok()) return fail("Could not update body_text for " + r.id + ": " + updated.error());
            if (db.changes() == 0) QS_CHECK(writer->write(r));
            ++count;
            return ok_status();
        }));
    return count;
}

}  // namespace qs
