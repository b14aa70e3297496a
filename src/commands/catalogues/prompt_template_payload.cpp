#include "commands/catalogues/prompt_template_payload.h"

#include "commands/catalogues/catalogue_payload.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

Result<prompt_templates::ReplaceTemplateRow> read_template_row(StrictJsonReader& reader) {
    static constexpr RecordField fields[] = {{"stableKey", true},    {"label", true},     {"roleCategoryLabel"},
                                             {"templateRolePrompt"}, {"templateTagsCsv"}, {"leadQuestion"},
                                             {"outputStableKey"}};
    prompt_templates::ReplaceTemplateRow row;
    std::string* const targets[] = {
        &row.stable_key,        &row.label,         &row.role_category_label, &row.template_role_prompt,
        &row.template_tags_csv, &row.lead_question, &row.output_stable_key};
    QS_CHECK(read_text_record(reader, "struct ReplaceTemplateRow", fields, targets));
    return row;
}

}  // namespace

Result<prompt_templates::ReplacePayload> parse_prompt_templates_payload(std::string_view text) {
    return read_catalogue_payload(
        text,
        "Invalid prompt templates JSON: ", [](StrictJsonReader& reader) -> Result<prompt_templates::ReplacePayload> {
            QS_TRY(rows, read_row_list<prompt_templates::ReplaceTemplateRow>(reader, "struct ReplacePayload",
                                                                             "templates", read_template_row));
            return prompt_templates::ReplacePayload{std::move(rows)};
        });
}

Status validate_prompt_template_rows(const std::vector<prompt_templates::ReplaceTemplateRow>& rows) {
    static constexpr KeyedRowMessages messages{
        "At least one prompt template is required.", "Each template needs a stable key.",
        "Duplicate stable key (case-insensitive): ", "Template labels cannot be empty.",
        "Duplicate template label (case-insensitive): "};
    return validate_keyed_rows(rows, messages);
}

std::vector<std::string> split_template_tags_csv(std::string_view text) {
    std::vector<std::string> tags;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view piece = trim_white_space(text.substr(start, comma - start));
        if (!piece.empty()) tags.emplace_back(piece);
        start = comma + 1;
    }
    return tags;
}

}  // namespace qs
