/*
 * Turns a folder into a vault and hands back its resolved path as text. The default, named and
 * empty-folder calls all end in initialize_vault(), which creates the folder, adds a welcome note
 * and the bundled assets, and indexes one note. prepare_existing_vault() takes the other path: it
 * writes no welcome files, but insists on finding a note and then brings the index in line.
 * Nothing is shared between calls, so each one judges the folder by what is on disk at that
 * moment.
 */
#include "commands/vault/tree/vault_preparation.h"

#include "commands/vault/tree/documents_folder.h"
#include "commands/vault/tree/vault_assets.h"
#include "commands/vault/tree/vault_listing.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_files/vault_walk.h"
#include "commands/vault_index/note_indexing.h"
#include "support/os_error.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {

namespace {

constexpr const char* kNoDocumentsFolder =
    "Could not find your Documents folder. Check permissions or sign in to this device, then try again.";
constexpr const char* kEmptyPath = "Folder path is empty.";
constexpr const char* kNotAFolder = "That path is not a folder.";

// Only works out the path; the folder itself is created later, by initialize_vault().
Result<fs::path> default_vault_folder() {
    auto documents = documents_folder();
    if (!documents) return fail(kNoDocumentsFolder);
    return *documents / "QuillstackVault";
}

// Follows links, so a link to a file counts. A missing entry, a dangling link or a failed lookup
// all give false.
bool names_regular_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::status(path, ec));
}

// May be run on the same folder again and again, since names already taken are left alone. A
// failure part way does not undo earlier steps: the welcome note stays even if the assets after it
// fail.
Result<PreparedVault> initialize_vault(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail("Could not create folder: " + io_error_text(ec));
    fs::path root = real_path(folder, ec);
    if (ec) return fail("Could not open folder: " + io_error_text(ec));

    std::optional<std::string> welcome;
    // The first free name gets the note. With README.md taken it becomes Quillstack-Welcome.md;
    // with both taken nothing is written and welcome stays empty.
    for (const char* name : {"README.md", "Quillstack-Welcome.md"}) {
        if (entry_exists(root / name)) continue;
        QS_CHECK(create_file_exclusive(root / name, welcome_note_text()));
        welcome = name;
        break;
    }
    std::string root_text = path_text(root);
    QS_CHECK(ensure_vault_assets(root));
    // Indexes the first of the two names that is a regular file, which need not be the note just
    // written. Where the user already had a README.md, that one is indexed and the new
    // Quillstack-Welcome.md is not.
    for (const char* name : {"README.md", "Quillstack-Welcome.md"}) {
        if (!names_regular_file(root / name)) continue;
        QS_TRY(vault, VaultRoot::resolve(root_text));
        QS_CHECK(index_vault_file(vault, name));
        break;
    }
    return PreparedVault{std::move(root_text), std::move(welcome)};
}

Result<std::string> trimmed_folder_text(const std::string& vault_root) {
    std::string trimmed(trim_white_space(vault_root));
    if (trimmed.empty()) return fail(kEmptyPath);
    return trimmed;
}

}  // namespace

Result<std::string> get_default_vault_path() {
    QS_TRY(folder, default_vault_folder());
    return path_text(folder);
}

// Closing the picker without a choice is a success with no value; only a missing shell is an
// error.
Result<std::optional<std::string>> pick_vault_folder(AppHandle app) {
    if (!app.shell) return fail("The folder picker is not available.");
    auto chosen = app.shell->pick_folder_blocking("Choose a folder for your files");
    if (!chosen || chosen->empty()) return std::optional<std::string>();
    return std::optional<std::string>(utf8_lossy(*chosen));
}

Result<PreparedVault> init_default_vault() {
    QS_TRY(folder, default_vault_folder());
    return initialize_vault(folder);
}

// Unlike prepare_empty_vault(), accepts a folder that already holds files.
Result<PreparedVault> prepare_vault(const std::string& vault_root) {
    QS_TRY(folder, trimmed_folder_text(vault_root));
    return initialize_vault(folder);
}

Result<PreparedVault> prepare_empty_vault(const std::string& vault_root) {
    QS_TRY(folder, trimmed_folder_text(vault_root));
    std::error_code ec;
    fs::file_status status = fs::status(folder, ec);
    // A lookup error is treated like a missing folder, so the message comes from the attempt to
    // create it. For "f/x" where f is a file, that is "Not a directory".
    if (ec || !fs::exists(status)) {
        fs::create_directories(folder, ec);
        if (ec) return fail("Could not create folder: " + io_error_text(ec));
        return initialize_vault(folder);
    }
    if (!fs::is_directory(status)) return fail(kNotAFolder);
    fs::directory_iterator it(folder, ec);
    if (ec) return fail("Could not read folder: " + io_error_text(ec));
    // A fresh iterator equals the end iterator only when there are no entries. Hidden files count,
    // so a lone ".x" is enough to refuse the folder.
    if (it != fs::directory_iterator())
        return fail(
            "That folder is not empty. Quillstack needs an empty folder for your Markdown library so the file list "
            "matches what is on disk. Use the suggested location, create a new empty folder, or move other files out "
            "first.");
    return initialize_vault(folder);
}

Result<std::string> prepare_existing_vault(const std::string& vault_root) {
    QS_TRY(folder, trimmed_folder_text(vault_root));
    std::error_code ec;
    fs::file_status status = fs::status(folder, ec);
    if (ec || !fs::exists(status))
        return fail(
            "That folder does not exist yet. Choose an existing Quillstack library folder, or use the empty-folder "
            "option.");
    if (!fs::is_directory(status)) return fail(kNotAFolder);

    fs::path start = fs::absolute(folder, ec);
    bool found = false;
    Status walked =
        walk_vault(start, start, VaultWalkOptions{true, false}, [&](const fs::path& entry, bool is_folder) -> Status {
            // A folder whose name ends in .md does not count as a note.
            if (is_folder || !has_extension(path_text(entry.filename()), "md")) return ok_status();
            found = true;
            return fail("found");  // ends the walk at the first note
        });
    // The callback stops the walk by failing, so a failed walk is an error only if no note was
    // found before it.
    if (!found && !walked.ok()) return fail("Could not read folder: " + walked.error());
    if (!found)
        return fail(
            "No Markdown files were found in that folder. Choose a library folder that already contains .md files, or "
            "use an empty folder for a fresh library.");

    fs::path root = real_path(folder, ec);
    if (ec) return fail("Could not open folder: " + io_error_text(ec));
    std::string root_text = path_text(root);
    // An index that is already there is the work of hours of embedding: it is brought in line with
    // what changed, as a listing does, rather than rebuilt.
    QS_TRY(vault, VaultRoot::resolve(root_text));
    QS_CHECK(adopt_vault_index(vault));
    return root_text;
}

}  // namespace qs
