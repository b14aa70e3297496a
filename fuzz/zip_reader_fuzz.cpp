// An archive as a download brings it: opened, every entry checked, and every entry that passes
// read, under limits small enough that a run stays fast.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/memory_packs/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qs::ZipLimits limits{1000, 1u << 20, 4u << 20};
    auto zip = qs::ZipReader::open(bytes, limits);
    if (!zip.ok()) return 0;
    for (const qs::ZipEntry& entry : zip->entries()) {
        if (!zip->check_entry(entry).ok()) continue;
        (void)zip->read_entry(entry);
    }
    return 0;
}
