/*
 * Supplies the texts of the welcome note and the packs readme, and puts the logo, the packs folder
 * and its readme into a vault. Both texts have one wording for builds with chat and one without;
 * the overloads that take no argument choose by the build setting. Files that are already there
 * are left as they are, so ensure_vault_assets can be run again on the same vault.
 */
#include "commands/vault/tree/vault_assets.h"

#include "build_settings.h"
#include "support/os_error.h"
#include "support/safe_files.h"

namespace qs {

std::string_view welcome_note_text() { return welcome_note_text(QS_CHAT_IN_BUILD != 0); }

// The views point at string literals, which live as long as the program, so callers have nothing
// to free. The logo link and the folder name are written out here, not built from kLogoFileName
// and kPacksFolderName: a change to either constant needs the same change in both wordings.
std::string_view welcome_note_text(bool chat_in_build) {
    if (!chat_in_build)
        return "![Quillstack](./quillstack-logo.webp)\n"
               "\n"
               "# Welcome to Quillstack\n"
               "\n"
               "This folder holds your **notes** \u2014 Markdown files that stay on **your computer**.\n"
               "\n"
               "## Quick start\n"
               "\n"
               "1. **Get started** \u2014 Write a note with **New file**, or open one from the file list. Search by "
               "name or keyword, or by meaning with `~` before the words.\n"
               "2. **Add more** \u2014 Drop files in, paste imports, or press **Ctrl+Shift+Space** anywhere in the app "
               "for **Quick Capture**.\n"
               "3. **Ready-made notes** \u2014 Open the **`Quillstack-packs`** folder (same level as this file). The "
               "memory packs you install go there, in subfolders such as **marketing** and **personal**, ready to "
               "read, copy and search.\n"
               "\n"
               "Your data stays on your machine. This welcome file is safe to edit or delete.\n"
               "\n"
               "\u2014 *Quillstack*\n";
    return "![Quillstack](./quillstack-logo.webp)\n"
           "\n"
           "# Welcome to Quillstack\n"
           "\n"
           "This folder holds your **files** \u2014 the memory the AI uses when you chat. Notes, summaries, and "
           "anything you save here stay on **your computer**.\n"
           "\n"
           "## Quick start\n"
           "\n"
           "1. **Get started** \u2014 Open **Chat**, attach files from the sidebar, and ask questions grounded in what "
           "you saved.\n"
           "2. **Add more** \u2014 Drop files in, paste imports, or press **Ctrl+Shift+Space** anywhere in the app "
           "for **Quick Capture**.\n"
           "3. **Starter context for AI** \u2014 Open the **`Quillstack-packs`** folder (same level as this file). The "
           "memory packs you install go there, in subfolders such as **marketing** and **personal** with ready-made "
           "context you can attach to chat for strong first results.\n"
           "\n"
           "Your data stays on your machine. This welcome file is safe to edit or delete.\n"
           "\n"
           "\u2014 *Quillstack*\n";
}

std::string_view packs_readme_text() { return packs_readme_text(QS_CHAT_IN_BUILD != 0); }

// A new wording reaches only vaults that have no readme yet, because an existing one is never
// rewritten.
std::string_view packs_readme_text(bool chat_in_build) {
    if (!chat_in_build)
        return "# Memory packs\n"
               "\n"
               "Ready-made Markdown notes live in subfolders here (e.g. `marketing/`, `branding/`).\n"
               "\n"
               "Use **Settings \u2192 Chat Settings \u2192 Memory packs** to install more.\n";
    return "# Memory packs\n"
           "\n"
           "Ready-made Markdown notes for AI chat live in subfolders here (e.g. `marketing/`, `branding/`).\n"
           "\n"
           "Use **Settings \u2192 Chat Settings \u2192 Memory packs** to download more, or attach these files when you "
           "chat.\n";
}

namespace {

// An existing entry counts as success whatever it holds, which keeps a user's edits; a file the
// user deleted is written again on the next call. The lead-in goes before the error of a failed
// write only, not before a refused path.
Status write_if_missing(const fs::path& path, std::string_view bytes, const fs::path& root, std::string_view lead_in) {
    if (entry_exists(path)) return ok_status();
    QS_CHECK(check_write_inside(path, root));
    Status written = create_file_exclusive(path, bytes);
    if (!written.ok()) return fail(std::string(lead_in) + written.error());
    return ok_status();
}

}  // namespace

// The root must already be canonical, as it is also the boundary that the write checks compare
// against. The first failure ends the run, so a logo that cannot be written means no packs folder
// either; a later call skips what was finished.
Status ensure_vault_assets(const fs::path& canonical_root) {
    auto logo = vault_logo_bytes();
    // The view borrows the bytes held by logo, which stays in scope until the write is done.
    QS_CHECK(write_if_missing(canonical_root / kLogoFileName,
                              std::string_view(reinterpret_cast<const char*>(logo.data()), logo.size()), canonical_root,
                              "Could not write logo: "));
    fs::path packs = canonical_root / kPacksFolderName;
    // Checked before creating, because create_directories would follow a link in the packs
    // folder's place.
    QS_CHECK(check_write_inside(packs, canonical_root));
    std::error_code ec;
    // A folder that is already there is no error here, and the readme below needs it to exist.
    fs::create_directories(packs, ec);
    if (ec) return fail("Could not create memory packs folder: " + io_error_text(ec));
    return write_if_missing(packs / "README.md", packs_readme_text(), canonical_root, "Could not write readme: ");
}

}  // namespace qs
