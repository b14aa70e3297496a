#include "commands/catalogues/catalogue_payload.h"

#include "support/normalize_key.h"
#include "support/unicode_text.h"

namespace qs {

Status read_text_record(StrictJsonReader& reader, std::string_view record_name, std::span<const RecordField> fields,
                        std::span<std::string* const> targets) {
    return reader.read_record(record_name, fields, [&](std::size_t index) -> Status {
        QS_TRY(text, reader.read_string());
        *targets[index] = std::move(text);
        return ok_status();
    });
}

Result<std::vector<std::string>> parse_tag_list_text(std::string_view text) {
    return read_catalogue_payload(
        text, "Invalid tags JSON: ", [](StrictJsonReader& reader) { return reader.read_string_list(); });
}

bool SeenKeys::add(std::string_view text) { return m_keys.insert(normalize_key(text)).second; }

bool SeenKeys::contains(std::string_view text) const { return m_keys.contains(normalize_key(text)); }

Status check_unique_entry(SeenKeys& seen, std::string_view text, std::string_view empty_message,
                          std::string_view duplicate_lead_in) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return fail(std::string(empty_message));
    if (!seen.add(trimmed)) return fail(std::string(duplicate_lead_in) + std::string(trimmed));
    return ok_status();
}

}  // namespace qs
