/*
 * Replaces the running process image through execv, passing on the arguments read from
 * /proc/self/cmdline. The path to execute is shared state behind a mutex: note_replaced_program
 * sets it and restart_executable reads it, so a path must be noted before restart_current_program
 * is called to have an effect.
 */
#include "shell/updates/process_restart.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>

#include "support/os_error.h"

namespace qs {

std::vector<std::string> split_command_line(std::string_view raw) {
    std::vector<std::string> out;
    while (!raw.empty()) {
        // "./q\0--flag\0" gives two arguments and leaves nothing to loop on, while text without a
        // final NUL is taken whole.
        std::size_t end = raw.find('\0');
        out.emplace_back(raw.substr(0, end));
        if (end == std::string_view::npos) break;
        raw.remove_prefix(end + 1);
    }
    return out;
}

namespace {

std::mutex g_replaced_mutex;
std::string g_replaced_program;

}  // namespace

void note_replaced_program(std::string path) {
    std::lock_guard lock(g_replaced_mutex);
    g_replaced_program = std::move(path);
}

std::string restart_executable() {
    std::lock_guard lock(g_replaced_mutex);
    return g_replaced_program.empty() ? "/proc/self/exe" : g_replaced_program;
}

Status restart_current_program() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> args = split_command_line(raw);
    if (args.empty()) return fail("Cannot restart: the program's command line is not readable.");
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until execv has read
    // them.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The executable itself, not argv[0]: the program may have been started through a relative
    // path or a PATH lookup that no longer leads to it.
    std::string program = restart_executable();
    ::execv(program.c_str(), argv.data());
    return fail("Cannot restart: " + io_error_text(errno));
}

}  // namespace qs
