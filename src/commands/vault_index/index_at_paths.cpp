#include "commands/vault_index/index_at_paths.h"

#include <map>
#include <set>
#include <utility>

#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/vault_index_db.h"
#include "support/sqlite_db.h"

namespace qs {

Status catch_up_at_paths(const VaultRoot& root, const std::vector<std::string>& paths,
                         const std::vector<std::string>& notes) {
    std::error_code ec;
    if (notes.empty() && !fs::exists(root.canonical / ".corvan" / "index.sqlite", ec)) return ok_status();
    QS_TRY(db, open_migrated_vault_index(root));
    auto tx = sqlite::Transaction::begin(db, sqlite::TransactionMode::Immediate);
    if (!tx.ok()) return fail("Could not update vault index: " + tx.error());

    // The rows standing at or below the paths, by id: their content hash and absolute path.
    std::map<std::string, std::pair<std::string, std::string>> stored;
    QS_TRY(at, db.prepare("SELECT id, content_hash, absolute_path FROM documents "
                          "WHERE id = ?1 OR substr(id, 1, length(?1) + 1) = ?1 || '/'"));
    for (const std::string& path : paths) {
        at.reset();
        at.bind(1, path);
        for (;;) {
            QS_TRY(more, at.step());
            if (!more) break;
            stored[at.column_text(0)] = {at.column_text(1), at.column_text(2)};
        }
    }
    const std::set<std::string> listed(notes.begin(), notes.end());
    QS_TRY(remove, db.prepare("DELETE FROM documents WHERE id = ?1"));
    auto remove_row = [&](const std::string& id) -> Status {
        remove.reset();
        Status status = remove.bind(1, id).run();
        if (!status.ok()) return fail("Could not delete index row for " + id + ": " + status.error());
        return ok_status();
    };
    for (const auto& [id, row] : stored)
        if (!listed.count(id)) QS_CHECK(remove_row(id));

    for (const std::string& note : listed) {
        auto prepared = prepare_index_row(root, note);
        auto row = stored.find(note);
        if (!prepared.ok() || !prepared.value()) {
            // What cannot be indexed has no row, as after a rebuild.
            if (row != stored.end()) QS_CHECK(remove_row(note));
            continue;
        }
        const IndexRow& fresh = *prepared.value();
        // Touched but not changed: the row, and the embedding stored for it, stay.
        if (row != stored.end() && row->second.first == fresh.content_hash && row->second.second == fresh.absolute_path)
            continue;
        QS_CHECK(upsert_index_row(db, fresh));
    }
    return tx->commit();
}

}  // namespace qs
