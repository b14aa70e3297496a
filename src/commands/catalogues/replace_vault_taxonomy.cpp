#include "commands/catalogues/catalogue_store.h"
#include "commands/catalogues/taxonomy_commands.h"
#include "commands/catalogues/taxonomy_payload.h"
#include "commands/catalogues/taxonomy_store.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

Status rewrite_taxonomy(sqlite::Database& db, const taxonomy::ReplacePayload& payload) {
    QS_CHECK(execute_statement(db, "DELETE FROM taxonomy_category_tags", "Could not clear taxonomy tags: "));
    QS_CHECK(execute_statement(db, "DELETE FROM taxonomy_categories", "Could not clear taxonomy categories: "));
    std::int64_t position = 0;
    for (const auto& category : payload.categories) {
        QS_TRY(id, insert_category_row(db, trim_white_space(category.label), trim_white_space(category.role_prompt),
                                       position++));
        SeenKeys seen;
        QS_CHECK(insert_category_tags(db, id, category.tags, seen, 0));
    }
    return ok_status();
}

}  // namespace

Result<Unit> replace_vault_taxonomy(const std::string& vault_root, const std::string& payload_json) {
    static constexpr CatalogueTransactionTexts texts{"Could not start taxonomy replace transaction: ",
                                                     "Could not commit taxonomy replace: "};
    return replace_whole_list<taxonomy::ReplacePayload>(vault_root, payload_json, parse_taxonomy_payload,
                                                        validate_taxonomy_payload, texts, rewrite_taxonomy);
}

}  // namespace qs
