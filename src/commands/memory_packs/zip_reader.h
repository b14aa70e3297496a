#pragma once
// Reads ZIP archives held in memory: the central directory (ZIP64 included), entry names as the
// format defines them, and each entry's data decoded and checked against its size and CRC-32.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace qs {

struct ZipLimits {
    std::size_t max_entries = 10000;
    std::uint64_t max_entry_size = 16ull << 20;
    std::uint64_t max_total_size = 256ull << 20;
};

struct ZipEntry {
    std::string name;  // UTF-8
    bool folder = false;
    bool symlink = false;  // its data is the path the link points to, not a file's content
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    std::uint64_t local_header_offset = 0;
};

class ZipReader {
public:
    // The bytes must outlive the reader.
    static Result<ZipReader> open(std::string_view bytes, const ZipLimits& limits = {});

    const std::vector<ZipEntry>& entries() const { return m_entries; }

    // What can be refused before the data is read: encryption, the method, the declared size and
    // where the data lies.
    Status check_entry(const ZipEntry& entry) const;
    // The entry's bytes, decoded; counts toward the archive's unpacked total.
    Result<std::string> read_entry(const ZipEntry& entry);

private:
    ZipReader(std::string_view bytes, const ZipLimits& limits) : m_bytes(bytes), m_limits(limits) {}
    Result<std::string_view> entry_data(const ZipEntry& entry) const;
    Status check_local_header(const ZipEntry& entry, std::string_view raw_name) const;
    Status check_no_overlap() const;

    std::string_view m_bytes;
    ZipLimits m_limits;
    std::uint64_t m_central_start = 0;
    std::uint64_t m_unpacked = 0;
    std::vector<ZipEntry> m_entries;
};

// The data of one entry, decoded by its method into exactly `size` bytes.
Result<std::string> decode_zip_data(std::uint16_t method, std::uint16_t flags, std::string_view data,
                                    std::uint64_t size);
bool zip_method_supported(std::uint16_t method);
std::string zip_method_name(std::uint16_t method);

// Code page 437 bytes as UTF-8.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace qs
