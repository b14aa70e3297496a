#include "commands/vault_files/vault_paths.h"

#include <sys/stat.h>

#include <optional>

#include "support/os_error.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

std::string with_forward_slashes(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool holds_double_dot(std::string_view text) { return text.find("..") != std::string_view::npos; }

// The program's own folder holds the vault index: no note or entry command may reach into it,
// by its name or through a link, or a note write could replace the database.
bool reaches_program_folder(const fs::path& path, const fs::path& canonical_root) {
    fs::path own = canonical_root / kVaultIndexFolder;
    std::error_code ec;
    fs::path own_real = real_path(own, ec);
    auto inside_own = [&](const fs::path& p) {
        return path_lies_inside(p, own) || (!ec && path_lies_inside(p, own_real));
    };
    if (inside_own(path)) return true;
    fs::path existing = path;
    std::error_code walk_ec;
    while (!fs::exists(fs::symlink_status(existing, walk_ec)) && existing.has_relative_path())
        existing = existing.parent_path();
    fs::path real = real_path(existing, walk_ec);
    return !walk_ec && inside_own(real);
}

// The path of a normalised relative path under the canonical root, each step checked against
// the disk: the canonical form of an existing path, the joined form of a new one.
Result<fs::path> resolve_checked(const fs::path& root, const std::string& normalized);

}  // namespace

Result<std::string> normalize_relative_path(std::string_view relative) {
    std::string_view trimmed = trim_white_space(relative);
    if (trimmed.empty()) return fail("Path is empty.");
    std::string normalized = with_forward_slashes(trimmed);
    // The system would cut the path at a NUL and act on another file.
    if (holds_double_dot(normalized) || normalized.find('\0') != std::string::npos) return fail("Invalid path.");
    return normalized;
}

Result<fs::path> resolve_vault_root(const std::string& vault_root) {
    std::error_code ec;
    // A NUL would cut the folder's name short, and another folder would be used in its place.
    bool holds_nul = vault_root.find('\0') != std::string::npos;
    fs::path canonical = vault_root.empty() || holds_nul ? fs::path() : real_path(fs::path(vault_root), ec);
    if (vault_root.empty()) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    if (holds_nul) ec = std::make_error_code(std::errc::invalid_argument);
    if (ec) return fail(std::string(kFolderNotAccessibleLead) + io_error_text(ec));
    return canonical;
}

Result<fs::path> join_vault_path(const fs::path& canonical_root, std::string_view relative) {
    std::string_view trimmed = trim_white_space(relative);
    while (!trimmed.empty() && trimmed.front() == '/') trimmed.remove_prefix(1);
    std::string text = with_forward_slashes(trimmed);
    if (holds_double_dot(text)) return fail("Invalid path.");
    fs::path joined = canonical_root;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string_view segment(text.data() + start, end - start);
        if (segment == "..") return fail("Invalid path.");
        if (!segment.empty() && segment != ".") joined /= fs::path(std::string(segment));
        start = end + 1;
    }
    return joined;
}

Result<VaultRoot> VaultRoot::resolve(const std::string& vault_root) {
    QS_TRY(canonical, resolve_vault_root(vault_root));
    VaultRoot root = from_canonical(std::move(canonical));
    root.text = vault_root;
    return root;
}

VaultRoot VaultRoot::from_canonical(fs::path canonical) {
    VaultRoot root{path_text(canonical), canonical, canonical / kVaultIndexFolder, std::nullopt};
    std::error_code ec;
    fs::path real = real_path(root.program_folder, ec);
    if (!ec) root.program_real = std::move(real);
    return root;
}

namespace {

bool inside_program_folder(const VaultRoot& root, const fs::path& p) {
    return path_lies_inside(p, root.program_folder) || (root.program_real && path_lies_inside(p, *root.program_real));
}

// The resolved path of an existing entry, refused when it lies in the program folder or outside.
Result<fs::path> kept_inside(const VaultRoot& root, fs::path canonical) {
    if (inside_program_folder(root, canonical)) return fail("Invalid path.");
    if (!path_lies_inside(canonical, root.canonical)) return fail(kPathEscapesText);
    return canonical;
}

}  // namespace

Result<fs::path> resolve_in_vault(const VaultRoot& root, std::string_view relative) {
    QS_TRY(normalized, normalize_relative_path(relative));
    QS_TRY(joined, join_vault_path(root.canonical, normalized));
    if (inside_program_folder(root, joined)) return fail("Invalid path.");
    std::error_code ec;
    fs::path canonical = real_path(joined, ec);
    // Only an existing path resolves; anything else takes the careful way of a new path.
    if (ec) return resolve_checked(root.canonical, normalized);
    return kept_inside(root, std::move(canonical));
}

Result<fs::path> resolve_in_vault(const VaultRoot& root, std::string_view relative, FolderMemo& memo) {
    QS_TRY(normalized, normalize_relative_path(relative));
    QS_TRY(joined, join_vault_path(root.canonical, normalized));
    if (inside_program_folder(root, joined)) return fail("Invalid path.");
    struct stat entry {};
    // A link, or anything that is not there, takes the whole way.
    if (::lstat(joined.c_str(), &entry) != 0 || S_ISLNK(entry.st_mode)) return resolve_in_vault(root, normalized);
    fs::path folder = joined.parent_path();
    if (memo.canonical.empty() || memo.joined != folder) {
        std::error_code ec;
        fs::path canonical = real_path(folder, ec);
        if (ec) return resolve_in_vault(root, normalized);
        memo = FolderMemo{std::move(folder), std::move(canonical)};
    }
    return kept_inside(root, memo.canonical / joined.filename());
}

Result<RootAndPath> resolve_root_and_path(const std::string& vault_root, std::string_view relative) {
    QS_TRY(normalized, normalize_relative_path(relative));
    QS_TRY(root, VaultRoot::resolve(vault_root));
    QS_TRY(path, resolve_in_vault(root, normalized));
    return RootAndPath{std::move(root), std::move(path)};
}

namespace {

Result<fs::path> resolve_checked(const fs::path& root, const std::string& normalized) {
    QS_TRY(joined, join_vault_path(root, normalized));
    if (reaches_program_folder(joined, root)) return fail("Invalid path.");
    std::error_code ec;
    if (fs::exists(fs::status(joined, ec))) {
        fs::path canonical = real_path(joined, ec);
        if (ec) return fail("Could not resolve file: " + io_error_text(ec));
        if (!path_lies_inside(canonical, root)) return fail(kPathEscapesText);
        return canonical;
    }
    if (!path_lies_inside(joined, root)) return fail(kPathEscapesText);
    // A new path is refused when a link among its existing folders leads out of the vault, so
    // nothing can be created through one.
    QS_CHECK(check_write_inside(joined, root));
    return joined;
}

}  // namespace

Status check_outside_program_folder(const fs::path& path, const fs::path& canonical_root) {
    if (reaches_program_folder(path, canonical_root)) return fail("Invalid path.");
    return ok_status();
}

Result<std::string> validate_folder_name(std::string_view name) {
    std::string_view trimmed = trim_white_space(name);
    if (trimmed.empty()) return fail("Folder name is empty.");
    if (trimmed.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return fail("Use a single folder name without slashes.");
    if (trimmed == "." || holds_double_dot(trimmed)) return fail("Invalid folder name.");
    return std::string(trimmed);
}

std::string normalize_parent_text(std::string_view parent) {
    std::string text = with_forward_slashes(trim_white_space(parent));
    std::size_t start = text.find_first_not_of('/');
    if (start == std::string::npos) return {};
    std::size_t end = text.find_last_not_of('/');
    return text.substr(start, end - start + 1);
}

Result<ResolvedParent> resolve_parent_folder(const std::string& vault_root, std::string_view parent,
                                             const ParentFolderMessages& messages) {
    std::string normalized = normalize_parent_text(parent);
    if (holds_double_dot(normalized) || normalized.find('\0') != std::string::npos) return fail(messages.invalid);
    QS_TRY(root, VaultRoot::resolve(vault_root));
    if (!normalized.empty()) {
        QS_TRY(joined, join_vault_path(root.canonical, normalized));
        if (reaches_program_folder(joined, root.canonical)) return fail(messages.invalid);
        std::error_code ec;
        if (!fs::is_directory(fs::status(joined, ec))) return fail(messages.missing);
    }
    return ResolvedParent{std::move(normalized), std::move(root)};
}

std::string child_relative_path(std::string_view parent, std::string_view name) {
    if (parent.empty()) return std::string(name);
    return std::string(parent) + "/" + std::string(name);
}

std::string parent_folder_of(std::string_view relative) {
    std::string text = with_forward_slashes(relative);
    std::size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    return text.substr(0, slash);
}

std::optional<std::string> relative_to_root(const fs::path& path, const fs::path& canonical_root) {
    if (!path_lies_inside(path, canonical_root)) return std::nullopt;
    fs::path relative = path.lexically_relative(canonical_root);
    if (relative.empty()) return std::nullopt;
    return with_forward_slashes(path_text(relative));
}

bool lies_in_hidden_entry(std::string_view relative) {
    for (std::size_t start = 0; start <= relative.size();) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        if (is_hidden_vault_name(relative.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

bool has_extension(std::string_view file_name, std::string_view extension) {
    std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    return ascii_iequals(file_name.substr(dot + 1), extension);
}

}  // namespace qs
