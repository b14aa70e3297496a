#include "commands/catalogues/catalogue_payload.h"
#include "commands/catalogues/catalogue_store.h"
#include "commands/catalogues/taxonomy_commands.h"
#include "commands/catalogues/taxonomy_store.h"
#include "support/unicode_text.h"

namespace qs {

Result<std::int64_t> insert_vault_taxonomy_category(const std::string& vault_root, const std::string& label,
                                                    const std::optional<std::string>& role_prompt,
                                                    const std::string& tags_json) {
    static constexpr CatalogueTransactionTexts texts{"Could not start insert category transaction: ",
                                                     "Could not commit insert category: "};
    const std::string_view trimmed = trim_white_space(label);
    if (trimmed.empty()) return fail("Category label cannot be empty.");
    QS_TRY(tags, parse_tag_list_text(tags_json));
    const std::string role = role_prompt ? std::string(trim_white_space(*role_prompt)) : std::string();
    return in_catalogue_transaction<std::int64_t>(vault_root, texts, [&](sqlite::Database& db) -> Result<std::int64_t> {
        QS_TRY(existing, find_category_id_by_label(db, trimmed));
        if (existing) return fail("Category already exists: " + std::string(trimmed));
        QS_TRY(sort_order, next_category_sort_order(db));
        QS_TRY(id, insert_category_row(db, trimmed, role, sort_order));
        SeenKeys seen;
        QS_CHECK(insert_category_tags(db, id, tags, seen, 0));
        return id;
    });
}

}  // namespace qs
