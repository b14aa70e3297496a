// A note's text: the split into front matter and body, and the pieces put back together.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/vault_files/front_matter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view note(reinterpret_cast<const char*>(data), size);
    if (auto split = qs::split_front_matter(note)) (void)qs::compose_note(split->yaml, split->body);
    return 0;
}
