#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "commands/catalogues/prompt_templates_commands.h"
#include "support/lead_in.h"
#include "support/os_error.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {

// The file is replaced through a synced temporary file beside it, so a failed export leaves
// the file it would have replaced as it was. A target that is a folder or a symbolic link is
// refused: the export writes a plain file of its own, never through a link.
Result<Unit> write_prompt_templates_export_file(const std::string& path, const std::string& content) {
    constexpr std::string_view write_failure = "Could not write export file: ";
    const std::string_view trimmed = trim_white_space(path);
    if (trimmed.empty()) return fail("Export path cannot be empty.");
    if (trimmed.find('\0') != std::string_view::npos) return fail(std::string(write_failure) + io_error_text(EINVAL));
    const fs::path target{std::string(trimmed)};

    const fs::path folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return fail("Could not create export folder: " + io_error_text(ec));
    }

    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return fail(std::string(write_failure) + io_error_text(EISDIR));
        if (S_ISLNK(existing.st_mode)) return fail(std::string(write_failure) + io_error_text(ELOOP));
    }
    QS_CHECK(with_lead_in(write_file_atomic(target, content), write_failure));
    return Unit{};
}

}  // namespace qs
