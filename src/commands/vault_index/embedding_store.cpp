#include "commands/vault_index/embedding_store.h"

#include <algorithm>
#include <cmath>

#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/embedding_text.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/vault_index_db.h"
#include "support/lead_in.h"
#include "support/unicode_text.h"

namespace qs {

Status set_vault_document_embedding(const std::string& vault_root, const std::string& relative_path,
                                    const std::string& embedding_json) {
    QS_TRY(id, normalize_relative_path(relative_path));
    auto parsed = parse_number_array(embedding_json);
    if (!parsed.ok()) return fail("Invalid embedding JSON: " + parsed.error());
    const std::vector<double>& values = *parsed;
    if (values.size() != kEmbeddingLength)
        return fail("Embedding must have length " + std::to_string(kEmbeddingLength) + " (got " +
                    std::to_string(values.size()) + ").");
    if (!std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); }))
        return fail("Embedding values must be finite.");
    std::string text = number_array_text(values);

    QS_TRY(db, open_migrated_vault_index(vault_root));
    auto store = [&]() -> Result<int> {
        auto stmt = db.prepare("UPDATE documents SET embedding = ?1, updated_at = datetime('now') WHERE id = ?2");
        if (!stmt.ok()) return fail("Could not store embedding: " + stmt.error());
        stmt->bind(1, std::string_view(text)).bind(2, std::string_view(id));
        auto ran = stmt->run();
        if (!ran.ok()) return fail("Could not store embedding: " + ran.error());
        return db.changes();
    };
    QS_TRY(changed, store());
    if (changed > 0) return ok_status();
    // Not indexed yet: index the note on the spot, then store once more.
    QS_CHECK(index_vault_file(vault_root, id));
    QS_TRY(changed_again, store());
    if (changed_again == 0)
        return fail("Could not store embedding for " + id +
                    ". Try Settings \u2192 File Settings \u2192 Refresh search text, then Index missing.");
    return ok_status();
}

Result<bool> vault_document_has_embedding(const std::string& vault_root, const std::string& relative_path) {
    QS_TRY(id, normalize_relative_path(relative_path));
    QS_TRY(db, open_migrated_vault_index(vault_root));
    auto stmt = db.prepare("SELECT embedding, metadata FROM documents WHERE id = ?1");
    if (!stmt.ok()) return fail("Could not check embedding state: " + stmt.error());
    stmt->bind(1, std::string_view(id));
    auto row = stmt->step();
    if (!row.ok()) return fail("Could not check embedding state: " + row.error());
    if (!*row) return false;
    if (!metadata_is_searchable(stmt->column_text(1))) return true;
    if (stmt->column_is_null(0)) return false;
    return !trim_white_space(stmt->column_text(0)).empty();
}

Result<std::vector<std::string>> list_vault_paths_missing_embeddings(const std::string& vault_root,
                                                                     const std::optional<std::uint32_t>& limit) {
    std::int64_t n = limit.value_or(1000);
    n = std::clamp<std::int64_t>(n, 1, 20000);
    QS_TRY(db, open_migrated_vault_index(vault_root));
    auto stmt = db.prepare(
        "SELECT id, metadata FROM documents WHERE embedding IS NULL OR embedding = '' "
        "ORDER BY updated_at DESC LIMIT ?1");
    if (!stmt.ok()) return fail("Could not query missing embeddings: " + stmt.error());
    stmt->bind(1, n);
    std::vector<std::string> paths;
    for (;;) {
        auto row = stmt->step();
        if (!row.ok()) return std::move(row).take_error();
        if (!*row) break;
        if (metadata_is_searchable(stmt->column_text(1))) paths.push_back(stmt->column_text(0));
    }
    return paths;
}

}  // namespace qs
