#include "lib/app_builder.h"

namespace qs {
namespace {

Status no_settings(const AppConfig&) { return ok_status(); }

// The updater keeps nothing in code: everything it needs must come from the compiled block.
// A build that names no update server starts and simply has no updates (every check is
// refused); an address it does name must be HTTPS, and a key must be there to verify with.
Status check_updater_settings(const AppConfig& config) {
    for (const auto& endpoint : config.updater.endpoints)
        if (!endpoint.starts_with("https://")) return fail("update endpoint is not HTTPS: " + endpoint);
    if (config.updater.pubkey.empty()) return fail("no update public key is configured");
    return ok_status();
}

}  // namespace

AppBuilder& AppBuilder::plugin(ShellPlugin plugin) {
    m_plugins.push_back(std::move(plugin));
    return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
    m_setup = std::move(hook);
    return *this;
}

Status AppBuilder::init_plugins(const AppConfig& config) const {
    for (const auto& plugin : m_plugins) {
        if (!plugin.init) continue;
        auto status = plugin.init(config);
        if (!status) return fail("failed to initialize plugin `" + plugin.name + "`: " + status.error());
    }
    return ok_status();
}

Status AppBuilder::run_setup(const AppHandle& app) const {
    if (!m_setup) return ok_status();
    auto status = m_setup(app);
    if (!status) return fail("error encountered during setup hook: " + status.error());
    return ok_status();
}

void register_shell_plugins(AppBuilder& builder) {
    builder.plugin({"process", no_settings})
        .plugin({"updater", check_updater_settings})
        .plugin({"opener", no_settings})
        .plugin({"dialog", no_settings})
        .plugin({"fs", no_settings});
}

}  // namespace qs
