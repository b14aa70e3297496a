#include "commands/vault_files/note_file.h"

#include "support/safe_files.h"

namespace qs {
namespace {

CommandError too_large() {
    return fail("This note is larger than the " + std::to_string(kNoteSizeLimitMegabytes) + " MB limit for notes.");
}

}  // namespace

Result<std::string> read_note_file(const std::filesystem::path& canonical_root, const std::filesystem::path& path) {
    QS_TRY(text, read_regular_file_text_below(canonical_root, path, kNoteSizeLimit));
    if (!text) return too_large();
    return std::move(*text);
}

Status check_note_size(std::string_view content) {
    if (content.size() > kNoteSizeLimit) return too_large();
    return ok_status();
}

}  // namespace qs
