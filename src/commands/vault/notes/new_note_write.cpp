#include "commands/vault/notes/new_note_write.h"

#include "support/os_error.h"
#include "support/safe_files.h"

namespace qs {

Status write_new_note_file(const std::filesystem::path& file, const std::filesystem::path& canonical_root,
                           std::string_view text) {
    QS_CHECK(check_write_inside(file, canonical_root));
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return fail(io_error_text(ec));
    // The folders just made lie below an ancestor that was inside; checking again catches a
    // link that appeared in between.
    QS_CHECK(check_write_inside(file, canonical_root));
    return create_file_exclusive(file, text);
}

}  // namespace qs
