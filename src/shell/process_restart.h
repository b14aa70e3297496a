#pragma once
// Starting the program again in place, with the arguments it was started with: the process
// image is replaced, so the new program keeps the process id and nothing of the old one runs on.
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace qs {

// The arguments of a NUL-separated command line, as /proc/<pid>/cmdline holds it.
std::vector<std::string> split_command_line(std::string_view raw);

// Re-executes /proc/self/exe with this process's own command line. Returns only on failure.
Status restart_current_program();

}  // namespace qs
