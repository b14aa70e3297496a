/*
 * Assembles the compiled-in configuration from literals and build macros, and supplies the window
 * icon's pixels. build_app_config fills in identity, window, page policy and updater block, and
 * passes the version text through parse_semver, so a malformed version stops the assembly. The
 * icon is embedded by an assembler block and reached through one symbol.
 */
#include "lib/app_config.h"

#include <charconv>
#include <stdexcept>

#include "build_settings.h"

namespace qs {

// Also the last folder name of the data and cache paths in app_handle.cpp, so a change here makes
// the program look in different folders.
const char* app_identifier() { return "com.corvanelle.quillstack"; }
const char* app_version_text() { return "0.1.6"; }

// Reads three numbers, stepping over a dot after the first two: "v0.1.6" gives 0, 1 and 6. The
// result is written only on success, so a false return leaves the caller's value as it was.
bool parse_semver(std::string_view text, SemVer& out) {
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
    unsigned parts[3];
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        if (p == end || *p < '0' || *p > '9') return false;
        if (*p == '0' && p + 1 != end && p[1] >= '0' && p[1] <= '9') return false;  // no leading zeros
        auto [next, ec] = std::from_chars(p, end, parts[i]);
        // A number too large for unsigned ends here as out of range.
        if (ec != std::errc()) return false;
        p = next;
        if (i < 2) {
            if (p == end || *p != '.') return false;
            ++p;
        }
    }
    // Leftover text is refused, as in "1.2.3-beta".
    if (p != end) return false;
    out = SemVer{parts[0], parts[1], parts[2]};
    return true;
}

// The pieces join into one string, so each directive but the last needs its own semicolon. With no
// script-src, scripts fall under default-src.
static std::string security_policy() {
    return "default-src 'self'; "
           "connect-src 'self' https://*.supabase.co https://*.supabase.in wss://*.supabase.co "
           "https://*.quillstack.app http://localhost:* http://127.0.0.1:* ws://localhost:* ws://127.0.0.1:*; "
           "img-src 'self' data: blob: http://asset.localhost https://asset.localhost asset:; "
           "style-src 'self' 'unsafe-inline'; "
           "font-src 'self' data:";
}

AppConfig build_app_config() {
    AppConfig c;
    c.product_name = "Quillstack";
    c.version_text = app_version_text();
    if (!parse_semver(c.version_text, c.version)) throw std::runtime_error("invalid package version");
    c.description = "Quillstack \u2014 local-first LLM vault and control center";
    c.identifier = app_identifier();
    WindowConfig w{};
    w.label = "main";
    w.create = true;
    w.url = "index.html";
    w.title = "Quillstack";
    w.width = 800;
    w.height = 600;
    w.resizable = w.maximizable = w.minimizable = w.closable = true;
    w.decorations = false;
    w.shadow = true;
    w.visible = w.focus = w.focusable = true;
    w.drag_drop_enabled = true;
    w.use_https_scheme = false;
    w.incognito = false;
    w.zoom_hotkeys_enabled = false;
    w.general_autofill_enabled = true;
    c.windows.push_back(w);
    c.csp = security_policy();
    c.asset_scope_allow = {"$DOCUMENT/**", "$HOME/**"};
    c.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
               "icons/icon.png",  "icons/icon.icns",   "icons/icon.ico"};
    c.updater = compiled_updater_config();
    return c;
}

UpdaterConfig compiled_updater_config() {
    UpdaterConfig u;
    // A build that names no update server has none: the updater then refuses every check.
    if (std::string_view(QS_UPDATE_ENDPOINT) != "") u.endpoints = {QS_UPDATE_ENDPOINT};
    u.pubkey = QS_UPDATE_PUBKEY;
    u.windows_install_mode = "passive";
    u.ca_bundle = QS_UPDATE_CA_BUNDLE;
    u.target_override_allowed = QS_UPDATE_ALLOW_TARGET_OVERRIDE;
    return u;
}

}  // namespace qs

namespace qs {

// C linkage keeps the symbol unmangled, so that it matches the label in the assembler block.
extern "C" const std::uint8_t qs_default_window_icon[];

// The length, 32 * 32 * 4 = 4096 bytes, is fixed here and not taken from the file, so the embedded
// image must hold that many.
std::span<const std::uint8_t> default_window_icon_rgba() { return {qs_default_window_icon, 32 * 32 * 4}; }

}  // namespace qs

// The pixels are the 32-pixel image of icons/icon.ico, extracted once into icon-32.rgba.
asm(".section .rodata\n.balign 16\n.global qs_default_window_icon\nqs_default_window_icon:\n.incbin \"" QS_CONFIG_DIR
    "/icons/icon-32.rgba\"\n.previous\n");
