/*
 * Reads one file from outside the vault in full and returns its text unchanged, or a sentence
 * saying why it is refused. The path, the kind of file, the extension and the size are checked
 * before any content is read; the body's length can only be judged afterwards. The two readers at
 * the end differ just in the extension and label they pass on. The length check is separate so
 * that other imports can apply the same limit to text they already hold.
 */
#include "commands/vault/imports/external_text.h"

#include <filesystem>

#include "commands/vault_files/front_matter.h"
#include "commands/vault_files/vault_paths.h"
#include "support/os_error.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {

namespace {

// 500000 as "500,000", the way the editor's message writes it.
std::string grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    // Works from the right, so earlier insertions never shift later ones: 1234567 becomes 1234,567
    // and then 1,234,567. The index is signed because a number under four digits starts at zero or
    // below and must skip the loop.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

}  // namespace

std::size_t note_body_length(std::string_view note) {
    std::string_view body = note;
    auto split = split_front_matter(note);
    if (split) {
        body = split->body;
        if (body.substr(0, 2) == "\r\n") body.remove_prefix(2);
        else if (body.substr(0, 1) == "\n") body.remove_prefix(1);
    }
    std::size_t units = 0;
    for (unsigned char c : body) {
        // An emoji stored as F0 9F 98 80 counts two units, both from its first byte; C3 A9 counts
        // one.
        if ((c & 0xC0) != 0x80) ++units;  // each scalar's first byte
        if (c >= 0xF0) ++units;           // outside the BMP: a surrogate pair
    }
    return units;
}

std::optional<std::string> note_length_problem(std::string_view note, std::string_view what) {
    if (note_body_length(note) <= kMaxNoteBodyUnits) return std::nullopt;
    return std::string(what) + " exceeds the " + grouped(kMaxNoteBodyUnits) + " character limit of a note.";
}

Result<std::string> read_external_text_utf8(const std::string& absolute_path, std::string_view extension,
                                            std::string_view kind) {
    std::string_view trimmed = trim_white_space(absolute_path);
    if (trimmed.empty()) return fail("Path is empty.");
    std::error_code ec;
    // Resolves links, so the checks below see the target's own name and type; a missing path fails
    // here.
    std::filesystem::path resolved = std::filesystem::canonical(std::filesystem::path(trimmed), ec);
    if (ec) return fail("Could not open file: " + io_error_text(ec));
    if (!std::filesystem::is_regular_file(resolved, ec)) return fail("Not a file.");
    if (!has_extension(resolved.filename().string(), extension)) return fail("Not a " + std::string(kind) + " file.");
    std::uintmax_t size = std::filesystem::file_size(resolved, ec);
    if (ec) return fail("Could not read file metadata: " + io_error_text(ec));
    auto over_limit = [] {
        return fail("This file is larger than the " + std::to_string(kImportSizeLimitMegabytes) +
                    " MB import limit. Split it into smaller notes or paste sections into a new note.");
    };
    if (size > kImportSizeLimit) return over_limit();
    // An error means the read failed; an empty optional inside a good result means the content
    // passed the limit.
    auto text = read_file_text_within(resolved, kImportSizeLimit);
    if (!text.ok()) return fail("Could not read file as UTF-8 text: " + text.error());
    if (!*text) return over_limit();  // it grew past the limit after its size was read
    if (auto problem = note_length_problem(**text, "This file"))
        return fail(*problem + " Split it into multiple notes before you import it.");
    return std::move(**text);
}

Result<std::string> read_external_markdown_utf8(const std::string& absolute_path) {
    return read_external_text_utf8(absolute_path, "md", "Markdown (.md)");
}

Result<std::string> read_external_plain_text_utf8(const std::string& absolute_path) {
    return read_external_text_utf8(absolute_path, "txt", "plain text (.txt)");
}

}  // namespace qs
