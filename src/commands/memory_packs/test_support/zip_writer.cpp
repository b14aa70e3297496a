#include "commands/memory_packs/test_support/zip_writer.h"

#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace qs::testing {

namespace {

// Little-endian, `n` bytes; bytes past the value's eight are zero (a shift by 64 or more is
// undefined).
void put(std::string& out, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out += i < 8 ? static_cast<char>((v >> (8 * i)) & 0xFF) : '\0';
}

}  // namespace

std::uint32_t crc32_of(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string raw_deflate(const std::string& data, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string zstd_compress(const std::string& data, int level) {
    std::string out(ZSTD_compressBound(data.size()), '\0');
    std::size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), level);
    if (ZSTD_isError(n)) throw std::runtime_error("ZSTD_compress");
    out.resize(n);
    return out;
}

std::string unicode_path_extra(std::uint32_t name_crc, const std::string& unicode) {
    std::string extra;
    put(extra, 0x7075, 2);
    put(extra, 5 + unicode.size(), 2);
    extra += '\1';
    put(extra, name_crc, 4);
    return extra + unicode;
}

std::string make_zip(const std::vector<ZipFixtureEntry>& entries, const ZipFixtureOptions& options) {
    std::string out, central;
    for (const auto& e : entries) {
        std::string stored = e.method == 8 ? raw_deflate(e.data) : e.method == 93 ? zstd_compress(e.data) : e.data;
        std::uint32_t crc = e.crc32.value_or(crc32_of(e.data));
        std::uint64_t size = e.size.value_or(e.data.size());
        std::uint64_t offset = out.size();
        std::string extra;
        if (options.zip64) {
            put(extra, 0x0001, 2);
            put(extra, 24, 2);
            put(extra, size, 8);
            put(extra, stored.size(), 8);
            put(extra, offset, 8);
        }
        if (e.unicode_path) extra += unicode_path_extra(e.unicode_path_crc.value_or(crc32_of(e.name)), *e.unicode_path);
        const std::string& local_name = e.local_name.value_or(e.name);
        std::uint32_t size32 = options.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(size);
        std::uint32_t csize32 = options.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(stored.size());
        std::uint32_t offset32 = options.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(offset);

        put(out, 0x04034b50, 4);
        put(out, 20, 2);
        put(out, e.flags, 2);
        put(out, e.method, 2);
        put(out, 0, 4);
        // Sizes and CRC in the local header stay zero: readers must take them from the central
        // directory, as they must for entries with a data descriptor.
        put(out, 0, 12);
        put(out, local_name.size(), 2);
        put(out, e.local_extra.size(), 2);
        out += local_name;
        out += e.local_extra;
        out += stored;

        put(central, 0x02014b50, 4);
        put(central, 0x031e, 2);
        put(central, 20, 2);
        put(central, e.flags, 2);
        put(central, e.method, 2);
        put(central, 0, 4);
        put(central, crc, 4);
        put(central, csize32, 4);
        put(central, size32, 4);
        put(central, e.name.size(), 2);
        put(central, extra.size(), 2);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, e.external_attributes, 4);
        put(central, offset32, 4);
        central += e.name;
        central += extra;
    }
    std::uint64_t central_offset = out.size();
    out += central;
    if (options.zip64) {
        std::uint64_t record = out.size();
        put(out, 0x06064b50, 4);
        put(out, 44, 8);
        put(out, 45, 2);
        put(out, 45, 2);
        put(out, 0, 4);
        put(out, 0, 4);
        put(out, entries.size(), 8);
        put(out, entries.size(), 8);
        put(out, central.size(), 8);
        put(out, central_offset, 8);
        put(out, 0x07064b50, 4);
        put(out, 0, 4);
        put(out, record, 8);
        put(out, 1, 4);
    }
    put(out, 0x06054b50, 4);
    put(out, 0, 4);
    put(out, options.zip64 ? 0xFFFF : entries.size(), 2);
    put(out, options.zip64 ? 0xFFFF : entries.size(), 2);
    put(out, options.zip64 ? 0xFFFFFFFF : central.size(), 4);
    put(out, options.zip64 ? 0xFFFFFFFF : central_offset, 4);
    put(out, options.comment_length.value_or(options.comment.size()), 2);
    out += options.comment;
    return out;
}

}  // namespace qs::testing
