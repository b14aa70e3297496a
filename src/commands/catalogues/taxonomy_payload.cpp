#include "commands/catalogues/taxonomy_payload.h"

#include "commands/catalogues/catalogue_payload.h"

namespace qs {
namespace {

Result<taxonomy::ReplaceCategoryIn> read_category(StrictJsonReader& reader) {
    static constexpr RecordField fields[] = {{"label", true}, {"rolePrompt"}, {"tags"}};
    taxonomy::ReplaceCategoryIn category;
    QS_CHECK(reader.read_record("struct ReplaceCategoryIn", fields, [&](std::size_t index) -> Status {
        if (index == 2) {
            QS_TRY(tags, reader.read_string_list());
            category.tags = std::move(tags);
            return ok_status();
        }
        QS_TRY(text, reader.read_string());
        (index == 0 ? category.label : category.role_prompt) = std::move(text);
        return ok_status();
    }));
    return category;
}

}  // namespace

Result<taxonomy::ReplacePayload> parse_taxonomy_payload(std::string_view text) {
    return read_catalogue_payload(
        text, "Invalid taxonomy JSON: ", [](StrictJsonReader& reader) -> Result<taxonomy::ReplacePayload> {
            QS_TRY(categories, read_row_list<taxonomy::ReplaceCategoryIn>(reader, "struct ReplacePayload", "categories",
                                                                          read_category));
            return taxonomy::ReplacePayload{std::move(categories)};
        });
}

Status validate_taxonomy_payload(const taxonomy::ReplacePayload& payload) {
    if (payload.categories.empty()) return fail("At least one category is required.");
    SeenKeys labels;
    for (const auto& category : payload.categories)
        QS_CHECK(check_unique_entry(labels, category.label, "Category labels cannot be empty.",
                                    "Duplicate category label (case-insensitive): "));
    return ok_status();
}

}  // namespace qs
