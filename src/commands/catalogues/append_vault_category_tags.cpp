#include "commands/catalogues/catalogue_payload.h"
#include "commands/catalogues/catalogue_store.h"
#include "commands/catalogues/taxonomy_commands.h"
#include "commands/catalogues/taxonomy_store.h"
#include "support/unicode_text.h"

namespace qs {

Result<Unit> append_vault_category_tags(const std::string& vault_root, const std::string& category_label,
                                        const std::string& tags_json) {
    static constexpr CatalogueTransactionTexts texts{"Could not start append tags transaction: ",
                                                     "Could not commit append tags: "};
    QS_TRY(tags, parse_tag_list_text(tags_json));
    return in_catalogue_transaction<Unit>(vault_root, texts, [&](sqlite::Database& db) -> Status {
        QS_TRY(found, find_category_id_by_label(db, category_label));
        if (!found) return fail("Unknown category: " + std::string(trim_white_space(category_label)));
        QS_TRY(seen, collect_existing_tag_keys(db, *found));
        QS_TRY(next, next_tag_sort_order(db, *found));
        return insert_category_tags(db, *found, tags, seen, next);
    });
}

}  // namespace qs
