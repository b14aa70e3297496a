/*
 * Turns a Markdown note into a row of the `documents` table and keeps that row in step when the
 * note is saved, moved or deleted. A relative path is normalised and resolved in the vault, the
 * file is read, and its text yields the content hash, the metadata JSON and the search text. The
 * row then goes either to IndexRowWriter, which clears the stored embedding, or to
 * KeepingRowWriter, which compares hashes first and spares it when the text is the same. Indexing
 * a saved or moved note reads the file before opening the database, so slow reads hold no lock.
 */
#include "commands/vault_index/note_indexing.h"

#include <openssl/evp.h>
#include <sqlite3.h>
#include <time.h>

#include <cerrno>
#include <ctime>

#include "commands/vault_files/front_matter.h"
#include "commands/vault_files/note_file.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_files/vault_walk.h"
#include "commands/vault_index/vault_index_db.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {

// SHA-256 of the bytes as 64 lower-case hex digits. KeepingRowWriter compares the stored hash as
// text, so another digest or upper-case digits would make unchanged notes look changed and cost
// them their embeddings.
std::string content_hash_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

namespace {

// The search text and metadata of a note, from one split and one reading of its YAML.
struct NoteFacts {
    std::string body_text;
    // Stays "{}" for a note without front matter, for YAML that cannot be read, and when no
    // metadata was asked for. A failed conversion is kept here as an error while the search text
    // is still built.
    Result<std::string> metadata = std::string("{}");
};

NoteFacts note_facts(std::string_view note, bool want_metadata) {
    NoteFacts facts;
    std::string text;
    if (auto split = split_front_matter(note)) {
        auto yaml = read_yaml(split->yaml);
        const YamlValue* title = yaml.ok() ? yaml->find("title") : nullptr;
        std::string_view trimmed;
        // Only a text counts as a title: `title: 2024` is a number and adds no title line, while a
        // tagged text such as `!t Tagged` counts through untagged().
        if (title && title->untagged().is_text()) trimmed = trim_white_space(title->untagged().as_text());
        if (!trimmed.empty()) text = std::string(trimmed) + "\n";
        text += split->body;
        if (want_metadata && yaml.ok()) {
            auto json = front_matter_json(yaml.value());
            facts.metadata = json.ok() ? Result<std::string>(json_text(json.value()))
                                       : Result<std::string>(fail("Could not convert metadata: " + json.error()));
        }
    } else {
        text = note;
    }
    // Counted in scalars, not bytes, so the cut cannot fall inside a character: 250,000 two-byte
    // letters are cut to 200,000, which is 400,000 bytes.
    std::string_view kept = utf8_prefix(text, kBodyTextMaxScalars);
    // `kept` is a view into `text`, so a cut text is copied out before `text` goes; an uncut one
    // is moved.
    facts.body_text = kept.size() == text.size() ? std::move(text) : std::string(kept);
    return facts;
}

}  // namespace

std::string build_body_text(std::string_view note) { return note_facts(note, false).body_text; }

// Doubt counts as searchable: text that is not JSON, a value that is not an object, a missing key
// and kinds of value not handled below give true.
bool metadata_is_searchable(std::string_view metadata_json) {
    Json metadata = Json::parse(metadata_json, nullptr, false);
    if (metadata.is_discarded() || !metadata.is_object()) return true;
    auto it = metadata.find("searchable");
    if (it == metadata.end()) return true;
    if (it->is_string()) {
        std::string_view trimmed = trim_white_space(it->get_ref<const std::string&>());
        return !(trimmed == "0" || ascii_iequals(trimmed, "false"));
    }
    // Integers only: 0 hides the note, while 0.0 is a floating-point number and falls through to
    // true.
    if (it->is_number_integer() || it->is_number_unsigned()) return it->get<std::int64_t>() != 0;
    if (it->is_boolean()) return it->get<bool>();
    return true;
}

Result<std::optional<IndexRow>> prepare_index_row(const std::string& vault_root, std::string_view relative) {
    QS_TRY(normalized, normalize_relative_path(relative));
    QS_TRY(root, VaultRoot::resolve(vault_root));
    return prepare_index_row(root, normalized);
}

namespace {

// The second the read begins, on the clock the file system stamps its changes with, so that a
// change made at any moment after the read leaves the file with a stamp no earlier than this
// second, and the catch-up, which skips notes stamped before their row's second, reads it again.
std::string second_now() {
    // The coarse clock can trail the precise one by a tick. With the precise clock, a read could
    // begin at 12:00:05 while a change made just after it is stamped 12:00:04; the row would then
    // claim the later second and the catch-up would skip the change.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    struct tm tm {};
    ::gmtime_r(&now.tv_sec, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Fills the hash, metadata and search text; id, path and time are the caller's. The hash covers
// the whole text, so an edit past the cut of the search text still counts as a change. After a
// metadata error the row is half filled and must be dropped.
Status fill_row_from_text(IndexRow& row, std::string_view text) {
    row.content_hash = content_hash_hex(text);
    NoteFacts facts = note_facts(text, true);
    if (!facts.metadata.ok()) return std::move(facts.metadata).take_error();
    row.metadata = std::move(facts.metadata).value();
    row.body_text = std::move(facts.body_text);
    return ok_status();
}

Result<std::optional<IndexRow>> prepare_resolved_row(const fs::path& canonical_root, std::string normalized,
                                                     const fs::path& path) {
    std::error_code ec;
    // Asked before the extension, so a folder or a missing path is an error whatever its name,
    // while an existing picture gives the empty answer below. With `ec` a failed lookup ends here
    // instead of throwing.
    if (!fs::is_regular_file(fs::status(path, ec))) return fail("Cannot index " + normalized + ": not a file.");
    if (!has_extension(path_text(path.filename()), "md")) return std::optional<IndexRow>();
    IndexRow row;
    row.read_at = second_now();
    QS_TEST_SEAM(test_seams::note_before_open(path));
    auto text = read_note_file(canonical_root, path);
    if (!text.ok()) return fail("Could not read " + normalized + ": " + text.error());
    QS_TEST_SEAM(test_seams::note_after_read(path));
    QS_CHECK(fill_row_from_text(row, text.value()));
    row.id = std::move(normalized);
    row.absolute_path = path_text(path);
    return std::optional<IndexRow>(std::move(row));
}

}  // namespace

#ifdef QS_TESTING
test_seams::Hook<const fs::path&> test_seams::note_before_open;
test_seams::Hook<const fs::path&> test_seams::note_after_read;
#endif

std::string index_time_now() { return second_now(); }

// Shares fill_row_from_text with the reading path, so the same bytes give the same hash and search
// text. The file and its extension are not looked at.
Result<IndexRow> index_row_from_text(std::string_view relative, const fs::path& absolute_path, std::string_view text,
                                     std::string read_at) {
    QS_TRY(normalized, normalize_relative_path(relative));
    IndexRow row;
    row.read_at = std::move(read_at);
    QS_CHECK(fill_row_from_text(row, text));
    row.id = std::move(normalized);
    row.absolute_path = path_text(absolute_path);
    return row;
}

Result<std::optional<IndexRow>> prepare_index_row(const VaultRoot& root, std::string_view relative) {
    QS_TRY(normalized, normalize_relative_path(relative));
    QS_TRY(path, resolve_in_vault(root, normalized));
    return prepare_resolved_row(root.canonical, std::move(normalized), path);
}

Result<std::optional<IndexRow>> prepare_index_row(const VaultRoot& root, std::string_view relative, FolderMemo& memo) {
    QS_TRY(normalized, normalize_relative_path(relative));
    QS_TRY(path, resolve_in_vault(root, normalized, memo));
    return prepare_resolved_row(root.canonical, std::move(normalized), path);
}

// An upsert rather than INSERT OR REPLACE, which would delete the old row and set any column not
// named here back to its default. The embedding goes because it was computed from the text being
// replaced. A failed prepare stays in `m_stmt` until write() reports it.
IndexRowWriter::IndexRowWriter(sqlite::Database& db)
    : m_stmt(db.prepare(
          "INSERT INTO documents (id, absolute_path, content_hash, metadata, body_text, embedding, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6) "
          "ON CONFLICT(id) DO UPDATE SET absolute_path = excluded.absolute_path, content_hash = excluded.content_hash, "
          "metadata = excluded.metadata, body_text = excluded.body_text, embedding = NULL, "
          "updated_at = excluded.updated_at")) {}

Status IndexRowWriter::write(const IndexRow& row) {
    return write(row, row.read_at.empty() ? second_now() : row.read_at);
}

Status IndexRowWriter::write(const IndexRow& row, std::string_view updated_at) {
    Status status = m_stmt.ok() ? Status(ok_status()) : Status(fail(m_stmt.error()));
    if (m_stmt.ok()) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, and one
        // writer serves many rows.
        m_stmt->reset();
        m_stmt->bind(1, row.id)
            .bind(2, row.absolute_path)
            .bind(3, row.content_hash)
            .bind(4, row.metadata)
            .bind(5, row.body_text);
        m_stmt->bind(6, updated_at);
        status = m_stmt->run();
    }
    if (!status.ok()) return fail("Could not upsert index row for " + row.id + ": " + status.error());
    return ok_status();
}

Status upsert_index_row(sqlite::Database& db, const IndexRow& row) { return IndexRowWriter(db).write(row); }

// The refresh names neither `embedding` nor `content_hash`, which is what keeps the vector.
// write() reads the columns of the SELECT by position, so their order must match it.
KeepingRowWriter::KeepingRowWriter(sqlite::Database& db)
    : m_current(db.prepare(
          "SELECT content_hash, absolute_path, metadata, body_text, updated_at FROM documents WHERE id = ?1")),
      m_refresh(db.prepare(
          "UPDATE documents SET absolute_path = ?2, metadata = ?3, body_text = ?4, updated_at = ?5 WHERE id = ?1")),
      m_replace(db) {}

// Three outcomes: the same hash and the same other values write nothing; the same hash with
// another path, metadata or search text refreshes those; another hash, or no row, goes to the full
// upsert, which clears the embedding.
Result<KeepingRowWriter::Written> KeepingRowWriter::write(const IndexRow& row) {
    auto failed = [&](const std::string& error) {
        return fail("Could not upsert index row for " + row.id + ": " + error);
    };
    if (!m_current.ok()) return failed(m_current.error());
    if (!m_refresh.ok()) return failed(m_refresh.error());
    std::string read_at = row.read_at.empty() ? second_now() : row.read_at;
    m_current->reset();
    auto found = m_current->bind(1, row.id).step();
    if (!found.ok()) return failed(found.error());
    bool same_text = found.value() && m_current->column_text_view(0) == row.content_hash;
    if (same_text && m_current->column_text_view(1) == row.absolute_path &&
        m_current->column_text_view(2) == row.metadata && m_current->column_text_view(3) == row.body_text) {
        // The stored time is copied out before the reset, which ends the life of the column's
        // text. It is returned in place of the new read time because nothing was written.
        Written kept{Outcome::Unchanged, m_current->column_text(4)};
        m_current->reset();
        return kept;
    }
    m_current->reset();
    if (same_text) {
        // The same text found again (under another root, or beside a damaged row): the vector
        // computed from it still holds.
        m_refresh->reset();
        Status refreshed = m_refresh->bind(1, row.id)
                               .bind(2, row.absolute_path)
                               .bind(3, row.metadata)
                               .bind(4, row.body_text)
                               .bind(5, read_at)
                               .run();
        if (!refreshed.ok()) return failed(refreshed.error());
        return Written{Outcome::Refreshed, std::move(read_at)};
    }
    // Handing over `read_at` makes the time reported below the one stored; write(row) could take a
    // later second for a row without a time.
    QS_CHECK(m_replace.write(row, read_at));
    return Written{Outcome::Replaced, std::move(read_at)};
}

// The row is prepared first, so a note that fails, or a file that is no note, leaves the database
// unopened.
Status index_vault_file(const VaultRoot& root, std::string_view relative) {
    QS_TRY(row, prepare_index_row(root, relative));
    if (!row) return ok_status();
    QS_TRY(db, open_migrated_vault_index(root));
    return busy_said_plainly(upsert_index_row(db, *row));
}

namespace {

// SQLite's words for a write that found no room, or the system's (ENOSPC) where the index's
// folder or file could not be made.
bool says_disk_full(std::string_view message) {
    // SQLite's words are looked for anywhere, since the write puts the note's name in front of
    // them. The system's number must close the message: with ENOSPC 28, "(os error 28)" matches
    // and "(os error 128)" does not.
    return message.find(sqlite3_errstr(SQLITE_FULL)) != std::string_view::npos ||
           message.ends_with("(os error " + std::to_string(ENOSPC) + ")");
}

}  // namespace

Status index_saved_note(const VaultRoot& root, std::string_view relative) {
    Status indexed = index_vault_file(root, relative);
    if (!indexed.ok() && indexed.error() == kVaultIndexBusyText) return fail(kSavedIndexBusyText);
    if (!indexed.ok() && says_disk_full(indexed.error())) return fail(kSavedIndexFullText);
    return indexed;
}

// The id is compared as given, without the normalising that delete_index_row does, so the caller
// has to pass the stored form.
bool has_index_row(const VaultRoot& root, std::string_view relative) {
    auto db = open_migrated_vault_index(root);
    if (!db.ok()) return false;
    auto stmt = db->prepare("SELECT 1 FROM documents WHERE id = ?1");
    if (!stmt.ok()) return false;
    auto found = stmt->bind(1, relative).step();
    return found.ok() && found.value();
}

Status delete_index_row(const VaultRoot& root, std::string_view relative) {
    QS_TRY(normalized, normalize_relative_path(relative));
    QS_TRY(db, open_migrated_vault_index(root));
    auto stmt = db.prepare("DELETE FROM documents WHERE id = ?1");
    Status status = stmt.ok() ? stmt->bind(1, normalized).run() : Status(fail(stmt.error()));
    if (!status.ok()) return fail("Could not delete index row for " + normalized + ": " + status.error());
    return ok_status();
}

namespace {

// The rows of every note below a folder, in walk order, up to the first note that cannot be
// indexed; that note's message comes back beside the rows read before it.
struct FolderRows {
    std::vector<IndexRow> rows;
    Status outcome = ok_status();
};

FolderRows prepare_folder_rows(const VaultRoot& root, const fs::path& folder) {
    FolderRows out;
    FolderMemo memo;
    const fs::path& canonical_root = root.canonical;
    out.outcome = walk_vault(canonical_root, folder, VaultWalkOptions{true, true},
                             [&](const fs::path& entry, bool is_folder) -> Status {
                                 if (is_folder || !has_extension(path_text(entry.filename()), "md")) return ok_status();
                                 auto relative = relative_to_root(entry, canonical_root);
                                 if (!relative) return fail("Path error indexing vault.");
                                 QS_TRY(row, prepare_index_row(root, *relative, memo));
                                 if (row) out.rows.push_back(std::move(*row));
                                 return ok_status();
                             });
    return out;
}

}  // namespace

// The old rows go and the new ones come in one transaction, so a kill or a failure part-way
// leaves either every old row or every new one. The notes are read before the transaction
// opens, which holds the write lock only for the writes themselves.
Status reindex_after_move(const VaultRoot& root, std::string_view old_relative, std::string_view new_relative) {
    QS_TRY(old_path, normalize_relative_path(old_relative));
    QS_TRY(new_path, normalize_relative_path(new_relative));
    if (old_path == new_path) return ok_status();
    // Resolved before anything is deleted, so a new path that breaks the path rules leaves the old
    // rows in place.
    QS_TRY(target, resolve_in_vault(root, new_path));
    FolderRows fresh;
    std::error_code ec;
    if (fs::is_directory(fs::status(target, ec))) {
        // A note that fails does not return here: its error waits in `outcome` while the old rows
        // are still replaced by those that could be read.
        fresh = prepare_folder_rows(root, target);
    } else {
        auto row = prepare_index_row(root, new_path);
        if (!row.ok()) fresh.outcome = std::move(row).take_error();
        else if (row.value()) fresh.rows.push_back(std::move(*row.value()));
    }
    QS_TRY(db, open_migrated_vault_index(root));
    auto tx = sqlite::Transaction::begin(db, sqlite::TransactionMode::Immediate);
    if (!tx.ok()) return fail("Could not update index after rename: " + tx.error());
    // Linux names differ by letter case, and "%" or "_" in a name are plain characters, so
    // the prefix is compared exactly rather than with LIKE.
    auto stmt = db.prepare("DELETE FROM documents WHERE id = ?1 OR substr(id, 1, length(?2)) = ?2");
    // The added slash spares neighbours: moving "work" removes "work" and "work/a.md" but not
    // "workshop.md". The deletion must precede the inserts, because the new path may lie below the
    // old one and its rows would match as well.
    Status status = stmt.ok() ? stmt->bind(1, old_path).bind(2, old_path + "/").run() : Status(fail(stmt.error()));
    if (!status.ok()) return fail("Could not update index after rename: " + status.error());
    IndexRowWriter writer(db);
    for (const auto& row : fresh.rows) QS_CHECK(writer.write(row));
    Status committed = tx->commit();
    if (!committed.ok()) return fail("Could not update index after rename: " + committed.error());
    // Returned after the commit, so the caller hears of a note that failed although the index has
    // already moved on.
    return fresh.outcome;
}

}  // namespace qs
