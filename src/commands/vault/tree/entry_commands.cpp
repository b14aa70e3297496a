#include "commands/vault/tree/entry_commands.h"

#include <optional>

#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/note_indexing.h"
#include "support/os_error.h"
#include "support/own_writes.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

Status verify_inside(const fs::path& path, const fs::path& root, std::string_view lead_in) {
    std::error_code ec;
    fs::path canonical = real_path(path, ec);
    if (ec) return fail(std::string(lead_in) + io_error_text(ec));
    if (!path_lies_inside(canonical, root)) return fail(kPathEscapesText);
    return ok_status();
}

// A link is an entry of its own: renaming, moving or deleting it acts on the link, never on the
// note or folder it leads to, which keeps its place and its rows. The link's own path, its
// folder made canonical; no value when the entry is no link.
Result<std::optional<fs::path>> link_entry(const VaultRoot& vault, std::string_view relative) {
    std::error_code ec;
    const fs::path& root = vault.canonical;
    QS_TRY(normalized, normalize_relative_path(relative));
    QS_TRY(joined, join_vault_path(root, normalized));
    if (!fs::is_symlink(fs::symlink_status(joined, ec))) return std::optional<fs::path>();
    fs::path folder = real_path(joined.parent_path(), ec);
    if (ec) return fail(io_error_text(ec));
    if (!path_lies_inside(folder, root)) return fail(kPathEscapesText);
    return std::optional<fs::path>(folder / joined.filename());
}

// The link's old row goes; the new path gets one when the link still leads to a file inside
// the vault (a relative link may lead elsewhere from its new folder, or nowhere). A link to a
// folder has no rows, at its path or below: the listing and the index never go through one.
Status reindex_moved_link(const VaultRoot& root, std::string_view old_relative, std::string_view new_relative,
                          const fs::path& new_path, bool folder_link) {
    if (folder_link) return ok_status();
    QS_CHECK(delete_index_row(root, old_relative));
    std::error_code ec;
    fs::path real = real_path(new_path, ec);
    if (ec || !path_lies_inside(real, root.canonical) || !fs::is_regular_file(fs::status(real, ec))) return ok_status();
    return index_vault_file(root, new_relative);
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::status(path, ec));
}

}  // namespace

Result<Unit> create_vault_subfolder(const std::string& vault_root, const std::string& parent_relative,
                                    const std::string& name) {
    QS_TRY(folder_name, validate_folder_name(name));
    std::string relative = child_relative_path(normalize_parent_text(parent_relative), folder_name);
    if (relative.find("..") != std::string::npos || relative.find('\0') != std::string::npos)
        return fail("Invalid path.");
    QS_TRY(root, resolve_vault_root(vault_root));
    QS_TRY(joined, join_vault_path(root, relative));
    QS_CHECK(check_outside_program_folder(joined, root));
    if (exists_following_links(joined)) return fail(std::string(kNameTakenText));
    // No folder may be created through a link that leads out of the vault.
    QS_CHECK(check_write_inside(joined, root));
    std::error_code ec;
    fs::create_directories(joined, ec);
    if (ec) return fail("Could not create folder: " + io_error_text(ec));
    // The folders made for it, up to the first that was there, are the program's own.
    for (fs::path made = joined; made != root && made.has_relative_path(); made = made.parent_path())
        remember_own_entry(made);
    QS_CHECK(verify_inside(joined, root, "Could not verify new folder: "));
    return Unit{};
}

Result<Unit> rename_vault_entry(const std::string& vault_root, const std::string& relative_path,
                                const std::string& new_name) {
    QS_TRY(name, validate_folder_name(new_name));
    QS_TRY(normalized, normalize_relative_path(relative_path));
    std::string new_relative = child_relative_path(parent_folder_of(normalized), name);
    QS_TRY(found, resolve_root_and_path(vault_root, relative_path));
    const VaultRoot& root = found.root;
    const fs::path& old_path = found.path;
    if (!exists_following_links(old_path)) return fail("That item no longer exists.");
    QS_TRY(link, link_entry(root, relative_path));
    bool folder_link = link && is_folder(old_path);
    QS_TRY(new_path, resolve_in_vault(root, new_relative));
    if (exists_following_links(new_path)) return fail(std::string(kNameTakenText));
    Status renamed = rename_no_replace(link.value_or(old_path), new_path);
    if (!renamed.ok()) return fail("Could not rename: " + renamed.error());
    remember_own_removal(link.value_or(old_path));
    remember_own_entry(new_path);
    if (link) return reindex_moved_link(root, relative_path, new_relative, new_path, folder_link);
    QS_CHECK(verify_inside(new_path, root.canonical, "Could not verify rename: "));
    QS_CHECK(reindex_after_move(root, relative_path, new_relative));
    return Unit{};
}

Result<Unit> move_vault_entry(const std::string& vault_root, const std::string& from_relative,
                              const std::string& to_parent_relative) {
    QS_TRY(source, normalize_relative_path(from_relative));
    QS_TRY(destination, resolve_parent_folder(vault_root, to_parent_relative, kDestinationMessages));
    const VaultRoot& root = destination.root;
    QS_TRY(source_path, resolve_in_vault(root, source));
    if (!exists_following_links(source_path)) return fail("That item no longer exists.");
    QS_TRY(link, link_entry(root, source));
    std::string name = link.value_or(source_path).filename().native();
    if (name.empty() || !is_valid_utf8(name)) return fail("Invalid item name.");
    std::string new_relative = child_relative_path(destination.normalized, name);
    if (new_relative == source) return Unit{};
    std::error_code ec;
    fs::file_status status = fs::status(source_path, ec);
    if (ec) return fail(io_error_text(ec));
    if (fs::is_directory(status) && !link &&
        (destination.normalized == source || destination.normalized.starts_with(source + "/")))
        return fail("Cannot move a folder into itself or its subfolders.");
    QS_TRY(target, resolve_in_vault(root, new_relative));
    if (exists_following_links(target)) return fail("A file or folder with that name already exists there.");
    Status moved = rename_no_replace(link.value_or(source_path), target);
    if (!moved.ok()) return fail("Could not move: " + moved.error());
    remember_own_removal(link.value_or(source_path));
    remember_own_entry(target);
    if (link) return reindex_moved_link(root, source, new_relative, target, fs::is_directory(status));
    QS_CHECK(verify_inside(target, root.canonical, "Could not verify move: "));
    QS_CHECK(reindex_after_move(root, source, new_relative));
    return Unit{};
}

Result<Unit> delete_vault_entry(const std::string& vault_root, const std::string& relative_path) {
    QS_TRY(found, resolve_root_and_path(vault_root, relative_path));
    const VaultRoot& root = found.root;
    const fs::path& path = found.path;
    if (!exists_following_links(path)) return fail("That file or folder is already gone.");
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (ec) return fail(io_error_text(ec));
    QS_TRY(normalized, normalize_relative_path(relative_path));
    QS_TRY(link, link_entry(root, normalized));
    if (link && fs::is_directory(status)) {
        // Only the link goes; the folder it leads to keeps what it holds, and had no rows here.
        fs::remove(*link, ec);
        if (ec) return fail("Could not delete file: " + io_error_text(ec));
        remember_own_removal(*link);
        return Unit{};
    }
    if (!fs::is_directory(status)) {
        fs::remove(link.value_or(path), ec);
        if (ec) return fail("Could not delete file: " + io_error_text(ec));
        remember_own_removal(link.value_or(path));
        if (lower_case(normalized).ends_with(".md")) QS_CHECK(delete_index_row(root, normalized));
        return Unit{};
    }
    fs::directory_iterator it(path, ec);
    if (ec) return fail("Could not read folder: " + io_error_text(ec));
    if (it != fs::directory_iterator())
        return fail(
            "This folder cannot be deleted because it still contains files or subfolders. Delete or move them first.");
    fs::remove(path, ec);
    if (ec) return fail("Could not delete folder: " + io_error_text(ec));
    remember_own_removal(path);
    return Unit{};
}

}  // namespace qs
