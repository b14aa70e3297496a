// A Deflate64 stream: the first two bytes times 4 give the declared size (up to 256 KiB, past
// the 64 KiB window, so that the longest copies can be reached), the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/memory_packs/deflate64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::uint64_t declared = (std::uint64_t{data[0]} | (std::uint64_t{data[1]} << 8)) * 4;
    (void)qs::inflate64(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2), declared);
    return 0;
}
