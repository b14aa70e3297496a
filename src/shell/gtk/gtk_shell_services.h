#pragma once
// What command bodies get from the desktop window: its native folder chooser and the frame of
// window "main".
#include <atomic>
#include <memory>

#include "lib/app_handle.h"
#include "shell/gtk/main_window.h"

namespace qs {

class GtkShellServices : public ShellServices {
public:
    GtkShellServices() = default;
    ~GtkShellServices() override;
    GtkShellServices(const GtkShellServices&) = delete;
    GtkShellServices& operator=(const GtkShellServices&) = delete;

    // `main` becomes the dialogs' parent and the window found under the label "main"; `view`
    // shows the page that receives events.
    void attach_main_window(GtkWindow* main, WebKitWebView* view);

    std::optional<std::string> pick_folder_blocking(const std::string& title) override;
    WindowFrame* find_window(std::string_view label) override;
    void emit_event(std::string_view event, const Json& payload) override;

private:
    std::unique_ptr<GtkWindowFrame> m_main;
    WebKitWebView* m_view = nullptr;  // cleared when the view goes
    std::atomic<long> m_next_event_id{1};
};

}  // namespace qs
