#include "shell/browser/loopback_shell.h"

namespace qs::loopback {

std::optional<std::string> LoopbackShell::pick_folder_blocking(const std::string& title) {
    return m_dialogs.next_folder();
}

void LoopbackShell::emit(std::string_view event, const Json& payload) { m_events.emit(event, payload); }

}  // namespace qs::loopback
