#include "support/install_layout.h"

#include <unistd.h>

#include <system_error>

namespace qs {

namespace fs = std::filesystem;

namespace {

fs::path libexec_folder(const fs::path& program) {
    return program.parent_path().parent_path() / "libexec" / "quillstack";
}

bool is_regular(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

std::optional<fs::path> installed_helper(const fs::path& program, const char* name) {
    for (const fs::path& candidate : {program.parent_path() / name, libexec_folder(program) / name})
        if (is_regular(candidate)) return candidate;
    return std::nullopt;
}

fs::path helper_update_target(const fs::path& program, const char* name) {
    if (auto present = installed_helper(program, name)) return *present;
    std::error_code ec;
    if (fs::is_directory(libexec_folder(program), ec)) return libexec_folder(program) / name;
    return program.parent_path() / name;
}

bool is_package_managed_install(const fs::path& program) {
    const std::string text = program.lexically_normal().string();
    if (text.starts_with("/usr/") && !text.starts_with("/usr/local/")) return true;
    return ::access(program.parent_path().c_str(), W_OK) != 0;
}

}  // namespace qs
