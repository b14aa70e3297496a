/*
 * Turns the bytes of a release into a list of named executables, entirely in memory. The leading
 * bytes decide the path: an ELF file becomes a single entry, while gzip data goes through gunzip
 * and then read_tar. The tar reader accepts only the known file names, each at most once, and
 * moves the program to the front. Any other content ends in an error rather than a partial list.
 */
#include "shell/updates/update_bundle.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "support/install_layout.h"

namespace qs {

namespace {

constexpr std::size_t kTarBlock = 512;

bool is_elf(std::string_view bytes) {
    return bytes.size() >= 4 && bytes.substr(0, 4) ==
                                    "\x7f"
                                    "ELF";
}

Result<std::string> gunzip(std::span<const std::uint8_t> input, std::uint64_t max_unpacked) {
    z_stream z{};
    // 16 + window bits: a gzip wrapper, checked (header, CRC-32 and length) by zlib itself.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return fail("The update could not be unpacked.");
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    std::string out;
    char buffer[1 << 16];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            return fail("The update could not be unpacked: the archive is damaged.");
        }
        out.append(buffer, sizeof buffer - z.avail_out);
        // The limit is checked after each buffer of at most 64 KiB, so a small archive that
        // expands hugely is stopped at most one buffer past it.
        if (out.size() > max_unpacked) {
            inflateEnd(&z);
            return fail("The update could not be unpacked: it is larger than " + std::to_string(max_unpacked >> 20) +
                        " MiB.");
        }
        // Input used up with room left in the buffer means the stream stopped before its end. A
        // full buffer proves nothing, as zlib may still hold output, so the loop goes on.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            return fail("The update could not be unpacked: the archive is cut short.");
        }
    }
    inflateEnd(&z);
    return out;
}

// A tar header field ends at its first NUL or, when it fills its whole width, at the width.
std::string_view field(std::string_view header, std::size_t at, std::size_t length) {
    std::string_view f = header.substr(at, length);
    return f.substr(0, std::min(f.find('\0'), f.size()));
}

// Skips leading spaces and stops at a space after the digits; a field without digits is refused.
// "00000001750" gives 512 + 448 + 40 = 1000.
bool read_octal(std::string_view text, std::uint64_t& value) {
    value = 0;
    bool any = false;
    for (char c : text) {
        if (c == ' ') {
            if (any) break;
            continue;
        }
        if (c < '0' || c > '7') return false;
        // The next digit shifts the value by three bits, so a value above this bound would lose
        // its top bits.
        if (value > (UINT64_MAX >> 3)) return false;
        value = value * 8 + std::uint64_t(c - '0');
        any = true;
    }
    return any;
}

bool is_known_file(std::string_view name) { return name == kProgramFileName || name == kPdfTextHelperName; }

Result<std::vector<UpdateFile>> read_tar(std::string_view tar) {
    std::vector<UpdateFile> files;
    std::size_t at = 0;
    while (true) {
        // at never passes the end of tar, so the subtraction cannot wrap. An archive that ends
        // without a zero block is refused here too.
        if (tar.size() - at < kTarBlock) return fail("The update's archive is cut short.");
        std::string_view header = tar.substr(at, kTarBlock);
        if (header.find_first_not_of('\0') == std::string_view::npos) break;  // end-of-archive block
        std::uint64_t size = 0;
        if (!read_octal(field(header, 124, 12), size)) return fail("The update's archive is damaged.");
        std::string name(field(header, 0, 100));
        if (name.starts_with("./")) name.erase(0, 2);
        char type = header[156];
        at += kTarBlock;
        // Checked before the rounding below, which could otherwise overflow on a huge size.
        if (size > tar.size() - at) return fail("The update's archive is cut short.");
        std::string_view body = tar.substr(at, size);
        // Bodies are padded to whole blocks: 1000 bytes take up (1000 + 511) / 512 = 2 blocks,
        // 1024 bytes. If the last padding is missing, the position is held at the end.
        at += (size + kTarBlock - 1) / kTarBlock * kTarBlock;
        if (at > tar.size()) at = tar.size();
        if (type == '5' && (name.empty() || name == "." || name == "./")) continue;  // the archive's own folder
        // Both '0' and NUL mark a regular file; links, devices and other folders are refused.
        if ((type != '0' && type != '\0') || !is_known_file(name))
            return fail("The update holds an unexpected entry: " + name);
        if (std::any_of(files.begin(), files.end(), [&](const UpdateFile& f) { return f.name == name; }))
            return fail("The update holds " + name + " twice.");
        if (!is_elf(body)) return fail("The update's " + name + " is not a Linux program.");
        files.push_back({name, std::string(body)});
    }
    auto program =
        std::find_if(files.begin(), files.end(), [](const UpdateFile& f) { return f.name == kProgramFileName; });
    if (program == files.end()) return fail("The update does not hold the program.");
    // Brings the program to the front and keeps the order of the others.
    std::rotate(files.begin(), program, program + 1);
    return files;
}

}  // namespace

Result<std::vector<UpdateFile>> read_update_files(std::span<const std::uint8_t> artefact, std::uint64_t max_unpacked) {
    std::string_view bytes(reinterpret_cast<const char*>(artefact.data()), artefact.size());
    // A bare program is taken as it is; max_unpacked applies only to compressed data.
    if (is_elf(bytes)) return std::vector<UpdateFile>{{kProgramFileName, std::string(bytes)}};
    if (bytes.size() >= 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b') {
        QS_TRY(tar, gunzip(artefact, max_unpacked));
        return read_tar(tar);
    }
    return fail("The update is not a Linux program.");
}

}  // namespace qs
