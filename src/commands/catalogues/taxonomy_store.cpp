#include "commands/catalogues/taxonomy_store.h"

#include <limits>

#include "commands/catalogues/catalogue_store.h"
#include "support/lead_in.h"
#include "support/normalize_key.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

Result<std::int64_t> next_sort_order(sqlite::Database& db, std::string_view sql, std::string_view lead_in,
                                     const std::optional<std::int64_t>& category_id) {
    auto statement = db.prepare(sql);
    if (!statement.ok()) return fail(std::string(lead_in) + statement.error());
    if (category_id) statement->bind(1, *category_id);
    auto row = statement->step();
    if (!row.ok()) return fail(std::string(lead_in) + row.error());
    if (!row.value()) return fail(std::string(lead_in) + "query returned no rows");
    QS_TRY(largest, with_lead_in(integer_column(*statement, 0, "sort_order"), lead_in));
    if (largest == std::numeric_limits<std::int64_t>::max())
        return fail(std::string(lead_in) + "sort_order is at its largest value");
    return largest + 1;
}

}  // namespace

Result<std::optional<std::int64_t>> find_category_id_by_label(sqlite::Database& db, std::string_view label) {
    constexpr std::string_view lead_in = "Could not resolve category: ";
    const std::string wanted = normalize_key(label);
    if (wanted.empty()) return std::optional<std::int64_t>{};
    auto statement = db.prepare("SELECT id, label FROM taxonomy_categories ORDER BY id ASC");
    if (!statement.ok()) return fail(std::string(lead_in) + statement.error());
    while (true) {
        auto row = statement->step();
        if (!row.ok()) return fail(std::string(lead_in) + row.error());
        if (!row.value()) return std::optional<std::int64_t>{};
        if (normalize_key(statement->column_text(1)) == wanted)
            return std::optional<std::int64_t>(statement->column_int64(0));
    }
}

Result<std::int64_t> next_category_sort_order(sqlite::Database& db) {
    return next_sort_order(db, "SELECT COALESCE(MAX(sort_order), -1) FROM taxonomy_categories",
                           "Could not read category sort order: ", std::nullopt);
}

Result<std::int64_t> next_tag_sort_order(sqlite::Database& db, std::int64_t category_id) {
    return next_sort_order(db,
                           "SELECT COALESCE(MAX(sort_order), -1) FROM taxonomy_category_tags WHERE category_id = ?1",
                           "Could not read tag sort order: ", category_id);
}

Result<SeenKeys> collect_existing_tag_keys(sqlite::Database& db, std::int64_t category_id) {
    auto statement = db.prepare("SELECT tag FROM taxonomy_category_tags WHERE category_id = ?1");
    if (!statement.ok()) return fail("Could not list existing tags: " + statement.error());
    statement->bind(1, category_id);
    SeenKeys keys;
    while (true) {
        auto row = statement->step();
        if (!row.ok()) return fail("Could not read tags: " + row.error());
        if (!row.value()) return keys;
        // Bytes that are no UTF-8 text are no tag to compare with; other stored values count.
        std::string tag = statement->column_text(0);
        if (is_valid_utf8(tag)) keys.add(tag);
    }
}

Status insert_category_tags(sqlite::Database& db, std::int64_t category_id, const std::vector<std::string>& tags,
                            SeenKeys& seen, std::int64_t next) {
    for (const std::string& tag : tags) {
        const std::string_view trimmed = trim_white_space(tag);
        if (trimmed.empty() || !seen.add(trimmed)) continue;
        QS_CHECK(execute_statement(
            db, "INSERT INTO taxonomy_category_tags (category_id, tag, sort_order) VALUES (?1, ?2, ?3)",
            "Could not insert tag " + std::string(trimmed) + ": ",
            [&](sqlite::Statement& s) { s.bind(1, category_id).bind(2, trimmed).bind(3, next); }));
        ++next;
    }
    return ok_status();
}

Result<std::int64_t> insert_category_row(sqlite::Database& db, std::string_view label, std::string_view role_prompt,
                                         std::int64_t sort_order) {
    QS_CHECK(
        execute_statement(db, "INSERT INTO taxonomy_categories (label, role_prompt, sort_order) VALUES (?1, ?2, ?3)",
                          "Could not insert category " + std::string(label) + ": ",
                          [&](sqlite::Statement& s) { s.bind(1, label).bind(2, role_prompt).bind(3, sort_order); }));
    return db.last_insert_rowid();
}

}  // namespace qs
