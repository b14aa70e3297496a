#include "shell/browser/kept_port.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "support/safe_files.h"

namespace qs::loopback {

std::optional<std::uint16_t> kept_port(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    unsigned value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size() || value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> bind_kept_port(LoopbackServer& server, const std::filesystem::path& file) {
    std::optional<std::uint16_t> bound;
    if (auto kept = kept_port(file)) bound = server.bind(*kept);
    if (!bound) bound = server.bind(0);
    if (!bound) return std::nullopt;
    if (kept_port(file) != bound) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        (void)write_file_atomic(file, std::to_string(*bound) + "\n");
    }
    return bound;
}

}  // namespace qs::loopback
