#pragma once
// What start-up assembles before the application context exists: the shell's plugins in
// registration order and the set-up hook. A host builds its event loop and window from it.
#include <functional>
#include <string>
#include <vector>

#include "lib/app_config.h"
#include "lib/app_handle.h"

namespace qs {

struct ShellPlugin {
    std::string name;
    // Runs when the application is built, in registration order; reads the plugin's settings
    // from the compiled configuration.
    std::function<Status(const AppConfig&)> init;
};

using SetupHook = std::function<Status(const AppHandle&)>;

class AppBuilder {
public:
    AppBuilder& plugin(ShellPlugin plugin);
    AppBuilder& setup(SetupHook hook);

    const std::vector<ShellPlugin>& plugins() const { return m_plugins; }

    // Initialises every plugin in registration order. The first failure ends the build with
    // the plugin's name and its error.
    Status init_plugins(const AppConfig& config) const;

    // Runs the set-up hook, if any. A failure reads "error encountered during setup hook: "
    // followed by the hook's own error.
    Status run_setup(const AppHandle& app) const;

private:
    std::vector<ShellPlugin> m_plugins;
    SetupHook m_setup;
};

// The program's five plugins, in order: process, updater, opener, dialog, fs.
void register_shell_plugins(AppBuilder& builder);

}  // namespace qs
