#pragma once
// Reads the `documents` rows of a test vault's index, to check what the commands left there.
#include <map>
#include <optional>
#include <string>

#include "support/sqlite_db.h"

namespace qs::testing {

struct IndexRowView {
    std::string absolute_path;
    std::string content_hash;
    std::string metadata;
    std::string body_text;
    std::optional<std::string> embedding;
};

inline std::map<std::string, IndexRowView> index_rows(const std::string& canonical_root) {
    std::map<std::string, IndexRowView> rows;
    auto db = sqlite::Database::open(canonical_root + "/.corvan/index.sqlite", SQLITE_OPEN_READWRITE);
    if (!db.ok()) return rows;
    auto stmt = db->prepare("SELECT id, absolute_path, content_hash, metadata, body_text, embedding FROM documents");
    if (!stmt.ok()) return rows;
    while (true) {
        auto row = stmt->step();
        if (!row.ok() || !row.value()) break;
        rows[stmt->column_text(0)] = IndexRowView{stmt->column_text(1), stmt->column_text(2), stmt->column_text(3),
                                                  stmt->column_text(4), stmt->column_opt_text(5)};
    }
    return rows;
}

// Stores a stand-in embedding so that a test can see whether indexing cleared it.
inline void set_embedding(const std::string& canonical_root, const std::string& id) {
    auto db = sqlite::Database::open(canonical_root + "/.corvan/index.sqlite", SQLITE_OPEN_READWRITE);
    if (!db.ok()) return;
    auto stmt = db->prepare("UPDATE documents SET embedding = '[0.5]' WHERE id = ?1");
    if (stmt.ok()) (void)stmt->bind(1, id).run();
}

}  // namespace qs::testing
