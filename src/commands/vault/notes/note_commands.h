#pragma once
// Commands on single notes and files: read, write, create, images as data URLs, and whether a
// saved vault folder is still there.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "lib/record_shape.h"
#include "support/json.h"
#include "support/result.h"
#include "support/test_seams.h"

namespace qs {

Result<std::string> read_vault_markdown_file(const std::string& vault_root, const std::string& relative_path);

// A note as the editor opens it: its text and the stamp of the bytes read, which the editor hands
// back with its save so that a change made on disk meanwhile is never written over unseen.
struct StampedNote {
    static constexpr std::string_view record_name = "StampedNote";
    std::string content;
    std::string stamp;

    static auto members() {
        return std::tuple{record_field("content", &StampedNote::content), record_field("stamp", &StampedNote::stamp)};
    }
};
Result<StampedNote> read_vault_markdown_note(const std::string& vault_root, const std::string& relative_path);
// The stamp of a note's bytes (their SHA-256 in hex, as the index records them).
std::string note_stamp(std::string_view bytes);
Result<bool> vault_root_is_accessible(const std::string& vault_root);
// Images past the limit are refused unread: their data address would be a third larger again,
// and a sparse or endless file could claim any size.
inline constexpr std::size_t kImageSizeLimit = 32u << 20;
inline constexpr std::string_view kImageTooLargeText = "Image too large to preview (over 32 MiB): ";
Result<std::string> read_vault_image_data_url(const std::string& vault_root, const std::string& relative_path);
// Writes the note and answers the stamp of what it wrote. With `expected_stamp` the file on disk
// must still be what that stamp was taken of, checked right before the new content takes its
// place; otherwise nothing is written and the answer is kNoteChangedOnDiskText. A note that is
// gone, or cannot be read, is not what was read either. Without it (a new note, a copy, an answer
// to "overwrite") the file is written whatever it holds.
Result<std::string> write_vault_markdown_file(const std::string& vault_root, const std::string& relative_path,
                                              const std::string& content,
                                              const std::optional<std::string>& expected_stamp = std::nullopt);
inline constexpr std::string_view kNoteChangedOnDiskText =
    "This note was changed on disk after it was opened, so it was not saved.";
Result<std::string> create_vault_markdown_file(const std::string& vault_root, const std::string& parent_relative,
                                               const std::string& name);

// The content of a note made by "new note".
inline constexpr std::string_view kNewNoteText = "# New note\n\n";

#ifdef QS_TESTING
namespace test_seams {
// Runs inside a checked write, after the new content is written and before the check.
extern Hook<> note_replace;
}  // namespace test_seams
#endif

}  // namespace qs
