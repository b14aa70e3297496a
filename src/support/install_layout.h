#pragma once
// Where the program's own files sit once installed. A per-user or system install puts the
// program in <prefix>/bin and its helpers in <prefix>/libexec/quillstack; a build tree or an
// unpacked copy keeps a helper beside the program. Both layouts are looked up the same way by
// every part that needs a helper or replaces one.
#include <filesystem>
#include <optional>

namespace qs {

inline constexpr const char* kPdfTextHelperName = "quillstack-pdf-text";
// The desktop window's web-process module, in a folder of its own that WebKitGTK loads whole.
inline constexpr const char* kWebProcessModuleName = "web-extensions/quillstack-web-process.so";

// The helper `name` of the program at `program`: beside it, else in ../libexec/quillstack;
// none when neither holds a regular file.
std::optional<std::filesystem::path> installed_helper(const std::filesystem::path& program, const char* name);

// Where an update puts the helper `name`: where it is installed now; for a program without it,
// the install layout's libexec folder when that exists, else beside the program.
std::filesystem::path helper_update_target(const std::filesystem::path& program, const char* name);

// A copy installed by the system's package manager (under /usr, or in a folder this user cannot
// write) is updated by that package manager, never by the program itself.
bool is_package_managed_install(const std::filesystem::path& program);

}  // namespace qs
