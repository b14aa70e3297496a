// The opener component: web, mail and telephone addresses go to the system's handlers, and
// only those that the opener's global scope allows.
#include <algorithm>
#include <cctype>

#include "shell/plugins/plugin_call.h"

namespace qs {

namespace {

bool is_scheme_char(unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }

// The address as a URL parser would write it back: without surrounding spaces and control
// characters, and with its scheme in lower case, so that "HTTPS://x" meets the "https://*"
// pattern. None when the text has no scheme at all.
std::optional<std::string> normalised_url(std::string_view text) {
    auto edge = [](unsigned char c) { return c <= 0x20; };
    while (!text.empty() && edge(text.front())) text.remove_prefix(1);
    while (!text.empty() && edge(text.back())) text.remove_suffix(1);
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    if (!std::all_of(text.begin(), text.begin() + colon, [](unsigned char c) { return is_scheme_char(c); }))
        return std::nullopt;
    // Tabs and line breaks inside an address are dropped by URL parsers; refuse them instead of
    // guessing which address was meant.
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return std::nullopt;
    std::string out(text);
    std::transform(out.begin(), out.begin() + colon, out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool scope_matches(const Json& list, const std::string& url) {
    return std::any_of(list.begin(), list.end(), [&](const Json& record) {
        return record.is_object() && record.contains("url") && record["url"].is_string() &&
               glob_matches(record["url"].get<std::string>(), url);
    });
}

class OpenerPlugin final : public PluginHandler {
public:
    explicit OpenerPlugin(PluginWorld& world) : m_world(world), m_scope(world.permissions.global_scope("opener")) {}

    bool handle(PluginCall& call) override {
        if (call.command != "open_url") return false;
        call.answer(open_url(call));
        return true;
    }

private:
    Result<Json> open_url(const PluginCall& call) {
        PluginArgs args(call.command, call.request.args);
        QS_TRY(url, args.text("url"));
        QS_TRY(with, args.opt_text("with"));
        if (with) return fail("Opening an address with a chosen program is not supported.");
        std::optional<std::string> normal = normalised_url(url);
        if (!normal || !allowed(*normal)) return fail("Not allowed to open url " + url);
        QS_CHECK(m_world.edge.open_url(*normal));
        return Json(nullptr);
    }

    bool allowed(const std::string& url) const {
        return m_scope && !scope_matches(m_scope->deny, url) && scope_matches(m_scope->allow, url);
    }

    PluginWorld& m_world;
    const GlobalScope* m_scope;
};

}  // namespace

std::unique_ptr<PluginHandler> make_opener_plugin(PluginWorld& world) { return std::make_unique<OpenerPlugin>(world); }

}  // namespace qs
