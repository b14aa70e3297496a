#include "lib/run_app.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "lib/app_builder.h"
#include "lib/context_thread.h"
#include "lib/setup_main_window.h"
#include "lib/startup_texts.h"
#include "shell/app_context.h"
#include "shell/embedded_assets.h"
#include "shell/gtk/desktop_app.h"
#include "shell/gtk/platform_workarounds.h"

namespace qs {
namespace {

[[noreturn]] void end_start_up(std::string_view text) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::exit(k_exit_startup_failure);
}

}  // namespace

void run_app() {
    apply_webview_platform_workarounds();

    AppBuilder builder;
    register_shell_plugins(builder);
    builder.setup(setup_main_window);
    // Calls of the page reach dispatch_command through the host's route_call.

    std::optional<AppContext> context;
    const EmbeddedAssets& assets = embedded_assets();
    ThreadRun made = run_on_own_thread(k_context_thread_name, k_context_thread_stack_bytes,
                                       [&] { context = build_app_context(assets); });
    if (made.outcome == ThreadRun::Outcome::not_started) end_start_up(made.text);
    if (made.outcome == ThreadRun::Outcome::failed) {
        std::fprintf(stderr, "%s\n", made.text.c_str());
        end_start_up(k_context_failed_line);
    }

    GtkDesktopApp app(builder, *context);
    if (auto built = app.build(); !built) end_start_up(build_failure_text(built.error()));
    if (auto opened = app.open_windows(); !opened) end_start_up(setup_failure_text(opened.error()));
    app.run();
    std::exit(0);
}

}  // namespace qs
