// The user-dirs file is read here rather than through GLib, whose answer is cached for the
// life of the process and so would miss a changed environment.
#include "commands/vault/tree/documents_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace qs {
namespace {

std::optional<std::filesystem::path> home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return std::filesystem::path(pw->pw_dir);
    return std::nullopt;
}

std::filesystem::path config_folder(const std::filesystem::path& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') return config;
    return home / ".config";
}

// One line of the file: XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute path in quotes,
// with backslash escapes.
std::optional<std::filesystem::path> parse_line(const std::string& line, const std::filesystem::path& home) {
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR";
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0) return std::nullopt;
    i = line.find_first_not_of(" \t", i + key.size());
    if (i == std::string::npos || line[i] != '=') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line[i] != '"') return std::nullopt;
    ++i;
    std::string value;
    bool closed = false;
    for (; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            value.push_back(line[++i]);
        } else if (line[i] == '"') {
            closed = true;
            break;
        } else {
            value.push_back(line[i]);
        }
    }
    if (!closed) return std::nullopt;
    if (value.rfind("$HOME", 0) == 0) {
        std::string rest = value.substr(5);
        if (!rest.empty() && rest[0] != '/') return std::nullopt;
        while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
        // The home folder itself means the user has no Documents folder of its own.
        if (rest.empty()) return std::nullopt;
        return home / rest;
    }
    if (value.empty() || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

}  // namespace

std::optional<std::filesystem::path> documents_folder() {
    auto home = home_folder();
    if (!home) return std::nullopt;
    std::ifstream dirs(config_folder(*home) / "user-dirs.dirs");
    std::optional<std::filesystem::path> configured;
    for (std::string line; std::getline(dirs, line);)
        if (auto parsed = parse_line(line, *home)) configured = parsed;
    if (configured) return configured;
    return *home / "Documents";
}

}  // namespace qs
