#pragma once
// Keeps the `documents` rows of the vault index in step with the note files. Each operation
// that reaches the database opens and migrates its own connection, on the root its command
// resolved.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/vault_files/vault_paths.h"
#include "support/result.h"
#include "support/sqlite_db.h"
#include "support/test_seams.h"

namespace qs {

namespace fs = std::filesystem;

// Writes or refreshes the row of one note (extension "md" in any ASCII case), clearing its
// stored embedding; an existing file of another kind is accepted and left out. A lock held
// elsewhere past the busy timeout fails with the index's busy text.
Status index_vault_file(const VaultRoot& root, std::string_view relative);

// index_vault_file for a note just written: when the index was busy past the timeout, or the
// disk had no room left for the index's write, the failure says that the note was saved and
// that its row comes with the next listing, whose catch-up finds the file newer than the row.
Status index_saved_note(const VaultRoot& root, std::string_view relative);
inline constexpr std::string_view kSavedIndexLead = "The note was saved, but its search entry is not updated yet: ";
inline constexpr const char* kSavedIndexBusyText =
    "The note was saved, but its search entry is not updated yet: the vault index is busy in another window "
    "or program. It will catch up the next time the vault is listed.";
inline constexpr const char* kSavedIndexFullText =
    "The note was saved, but its search entry is not updated yet: the disk that holds the vault is full. "
    "Free some space; the entry will catch up the next time the vault is listed.";
static_assert(std::string_view(kSavedIndexBusyText).starts_with(kSavedIndexLead) &&
              std::string_view(kSavedIndexFullText).starts_with(kSavedIndexLead));

// Whether the index holds a row with exactly this id; false too when it cannot be opened.
bool has_index_row(const VaultRoot& root, std::string_view relative);

// Removes the row whose id is the normalised path; succeeds whether or not there was one.
Status delete_index_row(const VaultRoot& root, std::string_view relative);

// After a rename or move on disk: removes the rows of the old path and of everything below it
// (a literal, case-sensitive prefix) and indexes the new path, a note or every note below a
// folder, all in one transaction. A note that cannot be indexed ends the walk with its message;
// the rows read before it are kept, as are the deletions.
Status reindex_after_move(const VaultRoot& root, std::string_view old_relative, std::string_view new_relative);

// The row of one note as indexing writes it.
struct IndexRow {
    std::string id;
    std::string absolute_path;
    std::string content_hash;
    std::string metadata;
    std::string body_text;
    // `updated_at`: the second the note's read began, as UTC "YYYY-MM-DD HH:MM:SS" (now, when
    // empty). A row never claims a moment later than the text it holds.
    std::string read_at;
};

#ifdef QS_TESTING
// Around the read of a note being indexed: between the check of its path and its open, and
// right after its text is read. Called on whichever thread prepares the row.
namespace test_seams {
extern Hook<const fs::path&> note_before_open;
extern Hook<const fs::path&> note_after_read;
}  // namespace test_seams
#endif

// Reads and prepares the row of a note; no value for an existing file that is not a note.
// Fails with the path rules' messages, "Cannot index {}: not a file.", "Could not read {}: {}"
// or "Could not convert metadata: {}".
// Resolves the root itself, for a caller outside any command (the benchmarks).
Result<std::optional<IndexRow>> prepare_index_row(const std::string& vault_root, std::string_view relative);
// The same against a root resolved once for a whole operation.
Result<std::optional<IndexRow>> prepare_index_row(const VaultRoot& root, std::string_view relative);
// The same for one of a run of notes handed over in walk order, which share folder lookups.
Result<std::optional<IndexRow>> prepare_index_row(const VaultRoot& root, std::string_view relative, FolderMemo& memo);

// The row of a note written by the program itself from the bytes it wrote, without reading them
// back: `absolute_path` is where the note stands (links resolved), `read_at` a time taken by
// index_time_now() before the write. Fails with the path rules' messages or "Could not convert
// metadata: {}".
Result<IndexRow> index_row_from_text(std::string_view relative, const fs::path& absolute_path, std::string_view text,
                                     std::string read_at);
std::string index_time_now();

// The insert-or-update of one row: a new row gets the defaults, an existing one its values
// replaced; both have their embedding cleared and `updated_at` set to the row's `read_at`.
Status upsert_index_row(sqlite::Database& db, const IndexRow& row);

// The same statement prepared once, for writing many rows on one connection.
class IndexRowWriter {
public:
    explicit IndexRowWriter(sqlite::Database& db);
    Status write(const IndexRow& row);
    // The same with `updated_at` given.
    Status write(const IndexRow& row, std::string_view updated_at);

private:
    Result<sqlite::Statement> m_stmt;
};

// Writes rows read again for notes that may not have changed, as the rebuild and the catch-up
// with outside changes do: a row whose stored content hash is the note's keeps its embedding,
// and is not written at all when it already holds everything else too; any other row is written
// as IndexRowWriter writes it, its embedding cleared.
class KeepingRowWriter {
public:
    enum class Outcome { Unchanged, Refreshed, Replaced };
    struct Written {
        Outcome outcome;
        std::string updated_at;  // what the row's `updated_at` now holds
    };

    explicit KeepingRowWriter(sqlite::Database& db);
    Result<Written> write(const IndexRow& row);

private:
    Result<sqlite::Statement> m_current, m_refresh;
    IndexRowWriter m_replace;
};

// The search text: the trimmed front-matter title (when it is a non-blank text), LF and the
// body; otherwise the body (or the whole note without front matter); at most 200,000 scalars.
std::string build_body_text(std::string_view note);

std::string content_hash_hex(std::string_view bytes);

// False when the metadata's `searchable` is false, the integer 0, or a text that trimmed is
// "0" or "false" in any ASCII case.
bool metadata_is_searchable(std::string_view metadata_json);

inline constexpr std::size_t kBodyTextMaxScalars = 200000;

}  // namespace qs
