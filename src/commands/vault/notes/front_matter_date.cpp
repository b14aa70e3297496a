/*
 * Supplies the current UTC day as text and puts it under `date` only where the mapping holds
 * nothing usable there.
 */
#include "commands/vault/notes/front_matter_date.h"

#include <ctime>

#include "support/unicode_text.h"

namespace qs {

std::string today_utc_date() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    // Ten characters and the terminator fit here for a four-digit year, as in 2031-05-09.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

void ensure_front_matter_date(YamlValue& mapping) {
    const YamlValue* date = mapping.find("date");
    bool blank = !date || date->untagged().is_null() ||
                 (date->untagged().is_text() && trim_white_space(date->untagged().as_text()).empty());
    if (blank) mapping.set("date", YamlValue::text(today_utc_date()));
}

}  // namespace qs
