#pragma once
// A native window made from a compiled WindowConfig, holding the page's web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "lib/app_config.h"
#include "lib/window_frame.h"

namespace qs {

// Frame operations on one toplevel. Changes asked for from another thread are queued to the
// event loop; once the window is gone they fail.
class GtkWindowFrame : public WindowFrame {
public:
    explicit GtkWindowFrame(GtkWindow* window);
    ~GtkWindowFrame() override;
    GtkWindowFrame(const GtkWindowFrame&) = delete;
    GtkWindowFrame& operator=(const GtkWindowFrame&) = delete;

    Status set_decorations(bool on) override;
    Status set_shadow(bool on) override;

    GtkWindow* window() const { return m_window; }
    bool shadow() const { return m_shadow; }

private:
    GtkWindow* m_window;  // cleared when GTK destroys the window
    bool m_shadow = true;
};

// Creates the toplevel for `config` with `view` as its only child and shows it when the
// configuration says so. The window title, size and frame come from the configuration; with a
// placement file, the place, size and maximised state of the last run come from there.
GtkWindow* create_configured_window(const WindowConfig& config, WebKitWebView* view,
                                    const std::optional<std::filesystem::path>& placement_file = std::nullopt);

// Every window that sets no icon of its own shows this 32x32 RGBA image.
void set_default_window_icon(std::span<const std::uint8_t> rgba_32x32);

}  // namespace qs
