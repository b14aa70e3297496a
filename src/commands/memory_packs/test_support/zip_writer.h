#pragma once
// A small ZIP writer for tests and benchmarks: entries the usual tools cannot make (Zstandard,
// code page 437 and Unicode-path names, wrong CRCs, ZIP64 records, archive bombs).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qs::testing {

struct ZipFixtureEntry {
    // Most entries need only a name, their bytes and a method; the rest is set by name where a
    // case needs it.
    ZipFixtureEntry() = default;
    ZipFixtureEntry(std::string entry_name, std::string entry_data, std::uint16_t entry_method = 0,
                    std::uint16_t entry_flags = 0)
        : name(std::move(entry_name)), data(std::move(entry_data)), method(entry_method), flags(entry_flags) {}

    std::string name;          // raw name bytes as stored
    std::string data;          // the bytes before compression
    std::uint16_t method = 0;  // 0 stored, 8 Deflate, 93 Zstandard
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> crc32;             // default: the data's
    std::optional<std::uint64_t> size;              // default: the data's
    std::optional<std::string> unicode_path;        // extra field 0x7075
    std::optional<std::uint32_t> unicode_path_crc;  // default: the raw name's
    std::string local_extra;                        // extra bytes in the local header only
    std::optional<std::string> local_name;          // default: the same raw name as the central entry
    std::uint32_t external_attributes = 0;          // a Unix mode in the high half (made by Unix)
};

struct ZipFixtureOptions {
    bool zip64 = false;  // ZIP64 end records and 0x0001 extra fields for every entry
    std::string comment;
    std::optional<std::uint16_t> comment_length;  // default: the comment's own
};

std::string make_zip(const std::vector<ZipFixtureEntry>& entries, const ZipFixtureOptions& options = {});

// Extra field 0x7075: `unicode` as the Unicode path of a raw name whose CRC-32 is `name_crc`.
std::string unicode_path_extra(std::uint32_t name_crc, const std::string& unicode);

std::string raw_deflate(const std::string& data, int level = 6);
std::string zstd_compress(const std::string& data, int level = 3);
std::uint32_t crc32_of(const std::string& data);

}  // namespace qs::testing
