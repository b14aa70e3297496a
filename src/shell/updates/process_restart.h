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

// After an update has replaced the program's file, /proc/self/exe still leads to the old,
// now unlinked, image; a restart must start the file at the path instead.
void note_replaced_program(std::string path);

// What a restart executes: the replaced program's path once one was noted, else /proc/self/exe.
std::string restart_executable();

// Re-executes restart_executable() with this process's own command line. Returns only on failure.
Status restart_current_program();

}  // namespace qs
