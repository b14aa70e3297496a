#pragma once
// What command bodies get from the desktop window: its native folder chooser and the frame of
// window "main".
#include <memory>

#include "lib/app_handle.h"
#include "shell/gtk/main_window.h"

namespace qs {

class GtkShellServices : public ShellServices {
public:
    // `main` becomes the dialogs' parent and the window found under the label "main".
    void attach_main_window(GtkWindow* main);

    std::optional<std::string> pick_folder_blocking(const std::string& title) override;
    WindowFrame* find_window(std::string_view label) override;

private:
    std::unique_ptr<GtkWindowFrame> m_main;
};

}  // namespace qs
