#pragma once
// Turns the vault root text and vault-relative paths into absolute paths that stay inside the
// vault, and vets single names and parent-folder arguments.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace qs {

namespace fs = std::filesystem;

// The program's own folder under the vault root, where the index lives; no note is kept there.
inline constexpr const char* kVaultIndexFolder = ".corvan";

// Whether a file or folder of this name stays out of the listing, the index and the watch, with
// everything below it. A leading "." is how programs keep their own data beside the user's files
// (".corvan" of this one, ".git", ".obsidian", ".trash", ".stfolder"), and none of it is notes.
inline bool is_hidden_vault_name(std::string_view name) { return !name.empty() && name.front() == '.'; }
// Whether any segment of a vault-relative path ("/" separators) is such a name.
bool lies_in_hidden_entry(std::string_view relative);

// Trimmed, every "\" turned into "/"; "Path is empty." or "Invalid path." (".." anywhere).
Result<std::string> normalize_relative_path(std::string_view relative);

// The canonical root; "That folder is not accessible: {}" when the system cannot resolve it.
inline constexpr std::string_view kFolderNotAccessibleLead = "That folder is not accessible: ";
// A new or renamed entry whose name something in its folder has already.
inline constexpr std::string_view kNameTakenText = "A file or folder with that name already exists.";
Result<fs::path> resolve_vault_root(const std::string& vault_root);

// The vault root of one operation, resolved once and handed down to every note it touches.
struct VaultRoot {
    std::string text;                      // as the caller gave it
    fs::path canonical;                    // the canonical root
    fs::path program_folder;               // canonical / ".corvan"
    std::optional<fs::path> program_real;  // where that folder really is, when it exists

    // "That folder is not accessible: {}" as resolve_vault_root.
    static Result<VaultRoot> resolve(const std::string& vault_root);
    // A root its caller has made canonical already, with messages of its own.
    static VaultRoot from_canonical(fs::path canonical);
};

// The canonical root with the path's segments appended; no disk access.
Result<fs::path> join_vault_path(const fs::path& canonical_root, std::string_view relative);

// The absolute path of a vault-relative path inside the vault: the canonical form of an existing
// path, the joined path of a new one (whose deepest existing ancestor must lie inside as well).
// An existing path costs one resolution of its own; the root was resolved by the command.
Result<fs::path> resolve_in_vault(const VaultRoot& root, std::string_view relative);

// The first step of a command that starts from a note's path: the root resolved once for the
// whole call and the path in it, the path's own faults ("Path is empty.", "Invalid path.")
// answered before the root's.
struct RootAndPath {
    VaultRoot root;
    fs::path path;
};
Result<RootAndPath> resolve_root_and_path(const std::string& vault_root, std::string_view relative);

// The folder of the last existing path resolved with it, as joined and as it really is. Paths
// met one after another in one folder, as a walk hands them over, then cost one resolution of
// the folder and one look at each entry that is not a link. Keep one only for a run of paths
// that follow each other closely.
struct FolderMemo {
    fs::path joined;
    fs::path canonical;
};
Result<fs::path> resolve_in_vault(const VaultRoot& root, std::string_view relative, FolderMemo& memo);

// "Invalid path." for a path inside the vault's own index folder, named so or reached through a
// link; resolve_in_vault and resolve_parent_folder refuse such paths already.
Status check_outside_program_folder(const fs::path& path, const fs::path& canonical_root);

// The trimmed single name; "Folder name is empty.", "Use a single folder name without slashes."
// or "Invalid folder name.".
Result<std::string> validate_folder_name(std::string_view name);

struct ParentFolderMessages {
    const char* invalid;
    const char* missing;
};
inline constexpr ParentFolderMessages kNewNoteParentMessages{"Invalid parent folder.", "Parent folder does not exist."};
inline constexpr ParentFolderMessages kDestinationMessages{"Invalid destination folder.",
                                                           "Destination folder does not exist."};

struct ResolvedParent {
    std::string normalized;  // empty for the vault root
    VaultRoot root;          // resolved here, once for the whole command
};

// Trimmed, "/" separators, leading and trailing "/" stripped (steps that need no disk).
std::string normalize_parent_text(std::string_view parent);

Result<ResolvedParent> resolve_parent_folder(const std::string& vault_root, std::string_view parent,
                                             const ParentFolderMessages& messages);

// "{parent}/{name}", or the name alone for the vault root.
std::string child_relative_path(std::string_view parent, std::string_view name);

// The text before the last separator, or the empty text.
std::string parent_folder_of(std::string_view relative);

// The path relative to the canonical root with "/" separators; no value when it is not below it.
std::optional<std::string> relative_to_root(const fs::path& path, const fs::path& canonical_root);

// True when the name's extension (text after its last ".", a leading dot alone being none)
// equals `extension` without regard to ASCII case.
bool has_extension(std::string_view file_name, std::string_view extension);

}  // namespace qs
