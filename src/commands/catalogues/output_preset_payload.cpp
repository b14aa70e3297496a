#include "commands/catalogues/output_preset_payload.h"

#include "commands/catalogues/catalogue_payload.h"

namespace qs {
namespace {

Result<output_presets::ReplacePresetRow> read_preset_row(StrictJsonReader& reader) {
    static constexpr RecordField fields[] = {{"stableKey", true}, {"label", true}, {"instruction"}};
    output_presets::ReplacePresetRow row;
    std::string* const targets[] = {&row.stable_key, &row.label, &row.instruction};
    QS_CHECK(read_text_record(reader, "struct ReplacePresetRow", fields, targets));
    return row;
}

}  // namespace

Result<output_presets::ReplacePayload> parse_output_presets_payload(std::string_view text) {
    return read_catalogue_payload(
        text, "Invalid output presets JSON: ", [](StrictJsonReader& reader) -> Result<output_presets::ReplacePayload> {
            QS_TRY(rows, read_row_list<output_presets::ReplacePresetRow>(reader, "struct ReplacePayload", "presets",
                                                                         read_preset_row));
            return output_presets::ReplacePayload{std::move(rows)};
        });
}

Status validate_output_preset_rows(const std::vector<output_presets::ReplacePresetRow>& rows) {
    static constexpr KeyedRowMessages messages{
        "At least one output preset is required.", "Each preset needs a stable key (internal id).",
        "Duplicate stable key (case-insensitive): ", "Output preset labels cannot be empty.",
        "Duplicate preset label (case-insensitive): "};
    return validate_keyed_rows(rows, messages);
}

}  // namespace qs
