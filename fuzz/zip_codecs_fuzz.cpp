// One entry's data under each method: the first byte picks the method, the next three give the
// declared size (its low 20 bits: up to 1 MiB, so that each run stays quick), the rest is the data.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/memory_packs/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    static constexpr std::uint16_t kMethods[] = {0, 8, 9, 12, 14, 93, 95};
    std::uint16_t method = kMethods[data[0] % (sizeof kMethods / sizeof kMethods[0])];
    std::uint64_t declared = (data[1] | (data[2] << 8) | (std::uint64_t{data[3]} << 16)) & 0xFFFFF;
    std::string_view bytes(reinterpret_cast<const char*>(data + 4), size - 4);
    (void)qs::decode_zip_data(method, 0, bytes, declared);
    return 0;
}
