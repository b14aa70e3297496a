#pragma once
// The loopback host's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qs::loopback {

struct HostOptions {
    std::uint16_t port = 0;  // 0: any free port
    std::optional<std::string> invoke_name;
    Json invoke_args = Json::object();
    std::optional<std::string> dialog_script;
    bool events_from_stdin = false;
    bool help = false;
};

// `args` without the program name. A failure's message says what was wrong with them.
Result<HostOptions> parse_host_options(const std::vector<std::string>& args);

extern const char* const host_usage;

}  // namespace qs::loopback
