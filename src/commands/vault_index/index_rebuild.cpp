// Both operations walk and read the whole vault first and then write every row on one
// connection in one transaction: a failure on the way leaves the table exactly as it was, the
// write lock is held only while the rows are written (other calls wait for it no longer than
// that), and a note that cannot be indexed (unreadable, not UTF-8, too large, not a file, a name
// the path rules refuse, a link leading out of the vault) is passed over so that the rest of
// the vault is still indexed.
#include "commands/vault_index/index_rebuild.h"

#include <vector>

#include "commands/vault/vault_paths.h"
#include "commands/vault/vault_walk.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/vault_index_db.h"
#include "support/safe_files.h"

namespace qs {
namespace {

// The vault-relative paths of every note, the index folders left out.
Result<std::vector<std::string>> collect_notes(const fs::path& root) {
    std::vector<std::string> notes;
    Status walked = walk_vault(root, root, VaultWalkOptions{true, true}, [&](const fs::path& entry, bool is_folder) -> Status {
        if (is_folder || !has_extension(path_text(entry.filename()), "md")) return ok_status();
        auto relative = relative_to_root(entry, root);
        if (!relative) return fail("Path error indexing vault.");
        notes.push_back(std::move(*relative));
        return ok_status();
    });
    if (!walked.ok()) return std::move(walked).take_error();
    return notes;
}

struct PreparedVault {
    sqlite::Database db;
    std::vector<IndexRow> rows;
};

Result<PreparedVault> open_and_read(const std::string& vault_root) {
    QS_TRY(root, resolve_vault_root(vault_root));
    QS_TRY(db, open_migrated_vault_index(vault_root));
    QS_TRY(notes, collect_notes(root));
    std::vector<IndexRow> rows;
    for (const auto& note : notes) {
        auto row = prepare_index_row(vault_root, note);
        if (row.ok() && row.value()) rows.push_back(std::move(*row.value()));
    }
    return PreparedVault{std::move(db), std::move(rows)};
}

}  // namespace

Result<std::uint32_t> rebuild_vault_search_index(const std::string& vault_root) {
    QS_TRY(vault, open_and_read(vault_root));
    auto tx = sqlite::Transaction::begin(vault.db, sqlite::TransactionMode::Immediate);
    if (!tx.ok()) return fail("Could not clear vault index: " + tx.error());
    Status cleared = vault.db.exec("DELETE FROM documents");
    if (!cleared.ok()) return fail("Could not clear vault index: " + cleared.error());
    IndexRowWriter writer(vault.db);
    std::uint32_t count = 0;
    for (const auto& row : vault.rows) {
        QS_CHECK(writer.write(row));
        ++count;
    }
    Status committed = tx->commit();
    if (!committed.ok()) return fail("Could not clear vault index: " + committed.error());
    return count;
}

Result<std::uint32_t> backfill_vault_search_body_text(const std::string& vault_root) {
    QS_TRY(vault, open_and_read(vault_root));
    auto tx = sqlite::Transaction::begin(vault.db, sqlite::TransactionMode::Immediate);
    if (!tx.ok()) return fail("Could not update body_text: " + tx.error());
    auto update = vault.db.prepare(
        "UPDATE documents SET body_text = ?1, content_hash = ?2, metadata = ?3, updated_at = datetime('now') "
        "WHERE id = ?4");
    IndexRowWriter writer(vault.db);
    std::uint32_t count = 0;
    for (const IndexRow& r : vault.rows) {
        Status updated = update.ok() ? Status(ok_status()) : Status(fail(update.error()));
        if (update.ok()) {
            update->reset();
            update->bind(1, r.body_text).bind(2, r.content_hash).bind(3, r.metadata).bind(4, r.id);
            updated = update->run();
        }
        if (!updated.ok()) return fail("Could not update body_text for " + r.id + ": " + updated.error());
        if (vault.db.changes() == 0) QS_CHECK(writer.write(r));
        ++count;
    }
    Status committed = tx->commit();
    if (!committed.ok()) return fail("Could not update body_text: " + committed.error());
    return count;
}

}  // namespace qs
