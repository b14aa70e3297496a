/*
 * Reads, saves and creates vault notes and turns images into data URLs. Note paths are resolved
 * against the vault root before the file is touched, and failures travel back as results. A
 * stamped read hands out a hash of the bytes; a save may bring it back and then goes through only
 * if the file still hashes the same. Saving and creating end with the index update, so a failure
 * there is reported when the note is already on disk.
 */
#include "commands/vault/notes/note_commands.h"

#include "commands/vault_files/note_file.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/note_indexing.h"
#include "support/base64.h"
#include "support/os_error.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

// The text after the last dot decides, whatever its ASCII case: photo.JPG gives image/jpeg. A name
// whose only dot comes first, such as .png, has no extension.
std::string image_type(std::string_view file_name) {
    std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
    std::string extension = ascii_lower(file_name.substr(dot + 1));
    if (extension == "png") return "image/png";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "gif") return "image/gif";
    if (extension == "svg") return "image/svg+xml";
    if (extension == "bmp") return "image/bmp";
    if (extension == "ico") return "image/x-icon";
    if (extension == "webp") return "image/webp";
    return "application/octet-stream";
}

// Read the way the editor reads a note, so that a file the editor could not have opened counts
// as changed too.
Status still_as_read(const fs::path& canonical_root, const fs::path& path, const std::string& expected_stamp) {
    // The seam runs before the read, so a change that a test makes there is seen by this very
    // check.
    QS_TEST_SEAM(test_seams::note_replace());
    auto now = read_note_file(canonical_root, path);
    if (!now.ok() || note_stamp(*now) != expected_stamp) return fail(std::string(kNoteChangedOnDiskText));
    return ok_status();
}

}  // namespace

std::string note_stamp(std::string_view bytes) { return content_hash_hex(bytes); }

#ifdef QS_TESTING
test_seams::Hook<> test_seams::note_replace;
#endif

Result<StampedNote> read_vault_markdown_note(const std::string& vault_root, const std::string& relative_path) {
    QS_TRY(content, read_vault_markdown_file(vault_root, relative_path));
    // Taken before `content` is moved into the result, while the string still holds the bytes.
    std::string stamp = note_stamp(content);
    return StampedNote{std::move(content), std::move(stamp)};
}

Result<std::string> read_vault_markdown_file(const std::string& vault_root, const std::string& relative_path) {
    QS_TRY(root, VaultRoot::resolve(vault_root));
    QS_TRY(path, resolve_in_vault(root, relative_path));
    return read_note_file(root.canonical, path);
}

Result<bool> vault_root_is_accessible(const std::string& vault_root) {
    std::string trimmed(trim_white_space(vault_root));
    // A NUL inside the path would end it early in a system call and test another folder, so it
    // answers false, as blank text does.
    if (trimmed.empty() || trimmed.find('\0') != std::string::npos) return false;
    std::error_code ec;
    if (!fs::is_directory(fs::status(trimmed, ec))) return false;
    (void)real_path(trimmed, ec);
    return !ec;
}

Result<std::string> read_vault_image_data_url(const std::string& vault_root, const std::string& relative_path) {
    // Normalizing first lets every later message name the file in one form: pics\x.png is reported
    // as pics/x.png.
    QS_TRY(normalized, normalize_relative_path(relative_path));
    QS_TRY(found, resolve_root_and_path(vault_root, normalized));
    const fs::path& path = found.path;
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(path, ec))) return fail("Image not found: " + normalized);
    std::string type =
        is_valid_utf8(path.filename().native()) ? image_type(path.filename().native()) : "application/octet-stream";
    auto bytes = read_regular_file_bytes_within(path, kImageSizeLimit);
    if (!bytes.ok()) return fail("Could not read image " + normalized + ": " + bytes.error());
    // The outer result tells whether reading worked; an empty optional inside it means the file is
    // over the limit.
    if (!bytes->has_value()) return fail(std::string(kImageTooLargeText) + normalized);
    if ((*bytes)->empty()) return fail("Image file is empty: " + normalized);
    return "data:" + type + ";base64," + base64_encode(**bytes);
}

Result<std::string> write_vault_markdown_file(const std::string& vault_root, const std::string& relative_path,
                                              const std::string& content,
                                              const std::optional<std::string>& expected_stamp) {
    // Checked before anything else, so a refused note leaves no new folders behind.
    QS_CHECK(check_note_size(content));
    QS_TRY(found, resolve_root_and_path(vault_root, relative_path));
    const fs::path& path = found.path;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail(io_error_text(ec));
    if (expected_stamp) {
        // The comparison is passed as a callback because it has to run inside the atomic write,
        // once the new content is ready and just before it takes the note's place.
        QS_CHECK(write_file_atomic_if(path, content,
                                      [&] { return still_as_read(found.root.canonical, path, *expected_stamp); }));
    } else {
        QS_CHECK(write_file_atomic(path, content));
    }
    QS_CHECK(index_saved_note(found.root, relative_path));
    return note_stamp(content);
}

Result<std::string> create_vault_markdown_file(const std::string& vault_root, const std::string& parent_relative,
                                               const std::string& name) {
    QS_TRY(file_name, validate_folder_name(name));
    // The extension is matched in any case but kept as typed: Plan.MD stays, while Plan.md.txt
    // becomes Plan.md.txt.md.
    if (!lower_case(file_name).ends_with(".md")) file_name += ".md";
    QS_TRY(parent, resolve_parent_folder(vault_root, parent_relative, kNewNoteParentMessages));
    std::string relative = child_relative_path(parent.normalized, file_name);
    QS_TRY(path, resolve_in_vault(parent.root, relative));
    // Gives the plain message for a name already in use; a file that appears after this check
    // still makes the exclusive creation below fail.
    if (exists_following_links(path)) return fail(std::string(kNameTakenText));
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail("Could not create parent folders: " + io_error_text(ec));
    Status created = create_file_exclusive(path, kNewNoteText);
    if (!created.ok()) return fail("Could not create file: " + created.error());
    // The file exists now, so its real location can be compared with the root before the index
    // learns of it.
    fs::path canonical = real_path(path, ec);
    if (ec) return fail("Could not verify new file: " + io_error_text(ec));
    if (!path_lies_inside(canonical, parent.root.canonical)) return fail(kPathEscapesText);
    QS_CHECK(index_saved_note(parent.root, relative));
    return relative;
}

}  // namespace qs
