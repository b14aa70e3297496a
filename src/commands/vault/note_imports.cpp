#include "commands/vault/note_imports.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "commands/vault/external_text.h"
#include "commands/vault/new_note_write.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/note_indexing.h"
#include "support/os_error.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

constexpr int kHighestImportNumber = 98;

std::string import_stem(std::string_view name) {
    auto dot = name.rfind('.');
    std::string_view stem = (dot == std::string_view::npos || dot == 0) ? name : name.substr(0, dot);
    if (stem.empty() || !is_valid_utf8(stem)) return "imported";
    return std::string(stem);
}

// Writes one imported note under a free name and indexes it, as a note write would, except
// that the file is created exclusively: a name taken since it was picked is never replaced.
Status write_imported_note(const VaultRoot& root, const std::string& relative, std::string_view text) {
    QS_TRY(file, resolve_in_vault(root, relative));
    QS_CHECK(write_new_note_file(file, root.canonical, text));
    return index_vault_file(root, relative);
}

std::string pasted_note_name(std::string_view file_name) {
    std::string name(trim_white_space(file_name));
    std::replace(name.begin(), name.end(), '\\', '/');
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    if (name.empty()) name = "pasted.md";
    auto n = name.size();
    if (!(n >= 3 && ascii_iequals(std::string_view(name).substr(n - 3), ".md"))) name += ".md";
    return name;
}

}  // namespace

Result<std::string> pick_free_import_path(const VaultRoot& root, std::string_view destination,
                                          std::string_view file_name) {
    std::string stem = import_stem(file_name);
    // Why the candidates were passed over, when none was merely taken: a name whose every
    // candidate holds ".." is an invalid path, and a destination that leads out of the vault
    // escapes it, rather than a folder that has run out of free names.
    std::optional<std::string> refusal;
    bool taken = false;
    for (int n = 0; n <= kHighestImportNumber; ++n) {
        std::string candidate = n == 0 ? std::string(file_name) : stem + " (" + std::to_string(n) + ").md";
        std::string relative = destination.empty() ? candidate : std::string(destination) + "/" + candidate;
        // A NUL would cut the name short at the system call and write somewhere else.
        if (relative.find("..") != std::string::npos || relative.find('\0') != std::string::npos) {
            refusal = "Invalid path.";
            continue;
        }
        auto file = resolve_in_vault(root, relative);
        if (!file.ok()) {
            refusal = file.error();
            continue;
        }
        std::error_code ec;
        // A dangling link is an entry too: the name is not free.
        (void)fs::symlink_status(*file, ec);
        if (ec) return relative;
        taken = true;
    }
    if (refusal && !taken) return fail(*refusal);
    return fail("Could not pick a free file name for import.");
}

namespace {

std::string quoted_name(const std::string& name) {
    return "\u201c" + (is_valid_utf8(name) ? name : std::string("file")) + "\u201d";
}

// A name with a line break, a bell or another control character (C0, DEL or C1) would reach
// the vault as it is, and no listing or dialog shows it as the name it is; such a file is
// refused, named with U+FFFD for each of those characters.
std::optional<std::string> control_character_problem(const std::string& name) {
    std::string shown;
    bool found = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        bool c1 = c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F &&
                  static_cast<unsigned char>(name[i + 1]) >= 0x80;
        if (c < 0x20 || c == 0x7F || c1) {
            found = true;
            shown += "\uFFFD";
            if (c1) ++i;
        } else {
            shown.push_back(name[i]);
        }
    }
    if (!found) return std::nullopt;
    return quoted_name(shown) + " has control characters (such as line breaks) in its name; rename it first.";
}

// One outside Markdown file an import takes, or the reason it cannot; a file that is no
// Markdown note at all (a folder, another extension, a name that is not UTF-8) is passed over
// without a word, as it always was.
struct ImportSource {
    fs::path resolved;
    std::string name;
    std::optional<std::string> problem;
};

std::optional<ImportSource> import_source(std::string_view source) {
    std::string_view trimmed = trim_white_space(source);
    if (trimmed.empty()) return std::nullopt;
    std::error_code ec;
    fs::path resolved = fs::canonical(fs::path(trimmed), ec);
    if (ec || !fs::is_regular_file(resolved, ec)) return std::nullopt;
    std::string name = resolved.filename().native();
    if (!has_extension(name, "md")) return std::nullopt;
    ImportSource out{resolved, name, std::nullopt};
    std::uintmax_t size = fs::file_size(resolved, ec);
    if (ec) {
        out.problem = quoted_name(name) + " could not be read: " + io_error_text(ec) + ".";
        return out;
    }
    if (size > kImportSizeLimit) {
        out.problem = quoted_name(name) + " is larger than the " + std::to_string(kImportSizeLimitMegabytes) +
                      " MB import limit.";
        return out;
    }
    if (!is_valid_utf8(name)) return std::nullopt;
    out.problem = control_character_problem(name);
    return out;
}

// The text of a source that passed `import_source`, or the sentence saying why it cannot come in.
Result<std::string> import_text(const ImportSource& source) {
    auto text = read_file_text_within(source.resolved, kImportSizeLimit);
    if (!text.ok()) return fail(quoted_name(source.name) + " could not be read: " + text.error() + ".");
    if (!*text)  // it grew past the limit after its size was read
        return fail(quoted_name(source.name) + " is larger than the " + std::to_string(kImportSizeLimitMegabytes) +
                    " MB import limit.");
    if (auto problem = note_length_problem(**text, quoted_name(source.name))) return fail(*problem);
    return std::move(**text);
}

Status refuse_all(const std::vector<std::string>& problems) {
    std::string message = "Nothing was imported.";
    for (const auto& p : problems) message += " " + p;
    message += " Split or fix these files, or leave them out, then import again.";
    return fail(message);
}

}  // namespace

// Every file is checked before any is written: an import that stopped half-way would leave the
// user to find out which notes came in and which did not.
Result<std::vector<std::string>> import_external_markdown_files(const std::string& vault_root,
                                                                const std::string& dest_parent_relative,
                                                                const std::vector<std::string>& source_paths) {
    QS_TRY(dest, resolve_parent_folder(vault_root, dest_parent_relative, kDestinationMessages));
    std::vector<ImportSource> sources;
    std::vector<std::string> problems;
    for (const auto& path : source_paths) {
        auto source = import_source(path);
        if (!source) continue;
        if (!source->problem) {
            auto text = import_text(*source);
            if (!text.ok()) source->problem = text.error();
        }
        if (source->problem) problems.push_back(*source->problem);
        sources.push_back(std::move(*source));
    }
    if (!problems.empty()) QS_CHECK(refuse_all(problems));
    std::vector<std::string> written;
    for (const auto& source : sources) {
        QS_TRY(relative, pick_free_import_path(dest.root, dest.normalized, source.name));
        QS_TRY(text, import_text(source));
        QS_CHECK(write_imported_note(dest.root, relative, text));
        written.push_back(std::move(relative));
    }
    return written;
}

Result<std::vector<std::string>> import_pasted_markdown_files(const std::string& vault_root,
                                                              const std::string& dest_parent_relative,
                                                              const std::vector<PastedMarkdownFile>& files) {
    QS_TRY(dest, resolve_parent_folder(vault_root, dest_parent_relative, kDestinationMessages));
    std::vector<std::string> problems;
    for (const auto& file : files) {
        const std::string name = pasted_note_name(file.file_name);
        if (auto problem = control_character_problem(name)) problems.push_back(*problem);
        else if (auto problem = note_length_problem(file.content, quoted_name(name))) problems.push_back(*problem);
    }
    if (!problems.empty()) QS_CHECK(refuse_all(problems));
    std::vector<std::string> written;
    for (const auto& file : files) {
        QS_TRY(relative, pick_free_import_path(dest.root, dest.normalized, pasted_note_name(file.file_name)));
        QS_CHECK(write_imported_note(dest.root, relative, file.content));
        written.push_back(std::move(relative));
    }
    return written;
}

}  // namespace qs
