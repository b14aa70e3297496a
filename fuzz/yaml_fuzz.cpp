// Front-matter YAML as a note brings it, read and written back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/yaml_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = qs::read_yaml(std::string_view(reinterpret_cast<const char*>(data), size));
    if (value.ok()) (void)qs::write_yaml(value.value());
    return 0;
}
