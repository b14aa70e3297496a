// quillstack-host: Quillstack's page and command channel served to a browser on 127.0.0.1, for
// browser tests and machines without a display; or one command run from the command line.
#include <cstdio>
#include <exception>
#include <iostream>

#include "lib/app_handle.h"
#include "shell/app_context.h"
#include "shell/assets/embedded_assets.h"
#include "shell/browser/control_loop.h"
#include "shell/browser/dialog_script.h"
#include "shell/browser/host_calls.h"
#include "shell/browser/host_key.h"
#include "shell/browser/host_options.h"
#include "shell/browser/kept_port.h"
#include "shell/browser/loopback_server.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kStartFailure = 101;

int invoke_once(const qs::AppContext& context, qs::loopback::LoopbackShell& shell,
                const qs::loopback::HostOptions& options) {
    qs::loopback::MainQueue queue;
    // Plugin names go through the window's permission check here as well, as if the page called.
    qs::Reply reply = qs::loopback::call_on_main(queue, context, shell.plugins(), qs::AppHandle{&shell},
                                                 *options.invoke_name, options.invoke_args);
    std::cout << (reply.ok ? "ok " : "error ") << reply.json << std::endl;
    return reply.ok ? 0 : 1;
}

int serve(const qs::AppContext& context, qs::loopback::LoopbackShell& shell, const qs::loopback::HostOptions& options) {
    qs::loopback::MainQueue queue;
    qs::loopback::LoopbackServer server(context, shell, queue, qs::loopback::make_host_key());
    // Without --port the host takes the port of its last start again, so the page keeps its
    // origin and with it what the browser stored for it.
    auto data_dir = qs::AppHandle{&shell}.app_data_dir();
    bool bound = options.port == 0 && data_dir.ok()
                     ? qs::loopback::bind_kept_port(server, *data_dir / "loopback-port").has_value()
                     : server.bind(options.port).has_value();
    if (!bound) {
        std::cerr << "quillstack-host: cannot listen on 127.0.0.1:" << options.port << "\n";
        return kStartFailure;
    }
    server.start();
    std::cout << server.page_address() << std::endl;
    qs::loopback::run_control_loop(shell, options.events_from_stdin);
    server.stop();
    queue.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = qs::loopback::parse_host_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.ok()) {
        std::cerr << "quillstack-host: " << options.error() << "\n\n" << qs::loopback::host_usage;
        return kUsageError;
    }
    if (options->help) {
        std::cout << qs::loopback::host_usage;
        return 0;
    }
    std::vector<qs::ScriptedAnswer> dialogs;
    if (options->dialog_script) {
        auto loaded = qs::loopback::load_dialog_script(*options->dialog_script);
        if (!loaded.ok()) {
            std::cerr << "quillstack-host: " << loaded.error() << "\n";
            return kUsageError;
        }
        dialogs = std::move(*loaded);
    }
    // Before any thread starts, so that the stop signals reach the control loop only.
    if (!options->invoke_name) qs::loopback::block_stop_signals();
    try {
        qs::AppContext context = qs::build_app_context(qs::embedded_assets());
        // Without a script a person uses the page, so the page asks them; a single --invoke has
        // no page to ask, and its dialogs answer as an empty script does.
        bool person = !options->dialog_script && !options->invoke_name;
        qs::loopback::LoopbackShell shell(
            std::move(dialogs), *context.permissions, context.config.version_text,
            person ? qs::loopback::DialogMode::Page : qs::loopback::DialogMode::Script,
            person ? qs::loopback::chooser_roots() : std::vector<std::filesystem::path>{});
        if (!options->invoke_name)
            std::cerr
                << (person
                        ? "quillstack-host: questions, messages and file choosers show in the page; answer them there.\n"
                        : "quillstack-host: dialogs answer from the script " + *options->dialog_script + ".\n");
        return options->invoke_name ? invoke_once(context, shell, *options) : serve(context, shell, *options);
    } catch (const std::exception& e) {
        std::cerr << "quillstack-host: " << e.what() << "\n";
        return kStartFailure;
    }
}
