// Command payloads: any value as a tree, and the list shapes read without one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/strict_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)qs::parse_strict_json_value(text);
    (void)qs::parse_strict_string_list(text);
    (void)qs::parse_strict_number_list(text);
    return 0;
}
