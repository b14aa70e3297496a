#pragma once
// The configuration compiled into the program: identity, the one window, the page's security
// policy, icons and the self-update settings. Nothing here is read at run time.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct SemVer {
    unsigned major = 0, minor = 0, patch = 0;
    auto operator<=>(const SemVer&) const = default;
};

// Parses "MAJOR.MINOR.PATCH" (optionally with a leading "v"; pre-release and build parts are
// refused). False when the text is not such a version.
bool parse_semver(std::string_view text, SemVer& out);

struct WindowConfig {
    std::string label;
    bool create;
    std::string url;
    std::string title;
    int width, height;
    bool resizable, maximizable, minimizable, closable;
    bool decorations, shadow;
    bool visible, focus, focusable;
    bool drag_drop_enabled;
    bool use_https_scheme;
    bool incognito;
    bool zoom_hotkeys_enabled;
    bool general_autofill_enabled;
};

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string pubkey;  // base64 of the minisign public key file
    std::string windows_install_mode;
    // PEM file of the CAs the update client trusts; empty: the system's store.
    std::string ca_bundle;
    // Test builds only: QS_UPDATE_TARGET may name the file an update replaces instead of the
    // running program, so a test can update a copy.
    bool target_override_allowed = false;
};

// The update block alone, as the self-update plugin reads it when it starts.
UpdaterConfig compiled_updater_config();

struct AppConfig {
    std::string product_name;
    std::string version_text;
    SemVer version;
    std::string description;
    std::string identifier;
    std::vector<WindowConfig> windows;
    std::string csp;  // the five directives, without script-src
    std::vector<std::string> asset_scope_allow;
    std::vector<std::string> icons;
    UpdaterConfig updater;
};

const char* app_identifier();
const char* app_version_text();

// Assembles the configuration from the program's constants. Throws when one of the parsed
// values does not parse, which ends start-up.
AppConfig build_app_config();

// The default window icon: 32 by 32 pixels, 8-bit RGBA rows from the top.
std::span<const std::uint8_t> default_window_icon_rgba();

}  // namespace qs
