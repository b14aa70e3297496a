#pragma once
// What a command learns from the call's origin instead of its arguments.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/window_frame.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

// Services a host offers to command bodies. Each host (desktop window, loopback host)
// implements them over its own native edge.
class ShellServices {
public:
    virtual ~ShellServices() = default;
    // Shows the folder chooser on the event loop and blocks the calling worker thread until it
    // closes. No value when the user cancels.
    virtual std::optional<std::string> pick_folder_blocking(const std::string& title) = 0;
    // The native window with this label, on the event-loop thread only. A host without native
    // windows has none.
    virtual WindowFrame* find_window(std::string_view label) { return nullptr; }
    // Hands an event to the page's listeners (`listen` in the page); callable from any thread.
    // A host without a page drops it.
    virtual void emit_event(std::string_view event, const Json& payload) {}
};

struct AppHandle {
    ShellServices* shell = nullptr;

    // The per-user data folder: $XDG_DATA_HOME/<identifier>, or ~/.local/share/<identifier>
    // when XDG_DATA_HOME is unset, empty or relative. Nothing is created here.
    Result<std::filesystem::path> app_data_dir() const;
    // The per-user cache folder: $XDG_CACHE_HOME/<identifier>, or ~/.cache/<identifier> on the
    // same terms. Nothing is created here.
    Result<std::filesystem::path> app_cache_dir() const;
};

}  // namespace qs
