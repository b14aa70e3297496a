// A release download after its signature passed: the program alone or a gzip-compressed tar.
#include <cstddef>
#include <cstdint>
#include <span>

#include "shell/updates/update_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)qs::read_update_files(std::span<const std::uint8_t>(data, size), 8u << 20);
    return 0;
}
