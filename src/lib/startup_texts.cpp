#include "lib/startup_texts.h"

#include <cstring>

namespace qs {

std::string thread_start_failure_text(int err) {
    return "unable to create thread with 8MiB stack: " + std::string(std::strerror(err)) + " (os error " +
           std::to_string(err) + ")";
}

std::string build_failure_text(std::string_view shell_error) {
    return "error while running the Quillstack application: " + std::string(shell_error);
}

std::string setup_failure_text(std::string_view error) { return "Failed to setup app: " + std::string(error); }

}  // namespace qs
