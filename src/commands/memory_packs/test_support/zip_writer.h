#pragma once
// A small ZIP writer for tests and benchmarks: entries the usual tools cannot make (Zstandard,
// code page 437 and Unicode-path names, wrong CRCs, ZIP64 records, archive bombs).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qs::testing {

struct ZipFixtureEntry {
    std::string name;  // raw name bytes as stored
    std::string data;  // the bytes before compression
    std::uint16_t method = 0;  // 0 stored, 8 Deflate, 93 Zstandard
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> crc32;       // default: the data's
    std::optional<std::uint64_t> size;        // default: the data's
    std::optional<std::string> unicode_path;  // extra field 0x7075
    std::optional<std::uint32_t> unicode_path_crc;  // default: the raw name's
    std::string local_extra;                  // extra bytes in the local header only
};

struct ZipFixtureOptions {
    bool zip64 = false;  // ZIP64 end records and 0x0001 extra fields for every entry
    std::string comment;
};

std::string make_zip(const std::vector<ZipFixtureEntry>& entries, const ZipFixtureOptions& options = {});

std::string raw_deflate(const std::string& data, int level = 6);
std::string zstd_compress(const std::string& data, int level = 3);
std::uint32_t crc32_of(const std::string& data);

}  // namespace qs::testing
