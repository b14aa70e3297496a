#include "lib/setup_main_window.h"

namespace qs {

Status setup_main_window(const AppHandle& app) {
    WindowFrame* window = app.shell ? app.shell->find_window("main") : nullptr;
    if (!window) return ok_status();
    QS_CHECK(window->set_decorations(false));
    QS_CHECK(window->set_shadow(true));
    return ok_status();
}

}  // namespace qs
