#include "shell/gtk/desktop_app.h"

#include <filesystem>
#include <string>

#include "lib/startup_texts.h"
#include "shell/assets/page_origin.h"
#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/command_bridge.h"
#include "shell/gtk/event_loop.h"
#include "shell/gtk/load_report.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/navigation_policy.h"
#include "shell/gtk/page_scripts.h"
#include "shell/window_placement.h"
#include "support/install_layout.h"

namespace qs {
namespace {

// Web storage and caches live under the identifier, so they survive restarts and updates. The
// folders are made private before WebKit fills them with its own, world-readable defaults.
WebKitWebsiteDataManager* persistent_data_manager(const std::string& identifier) {
    char* data = g_build_filename(g_get_user_data_dir(), identifier.c_str(), "webview", nullptr);
    char* cache = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
    g_mkdir_with_parents(data, 0700);
    g_mkdir_with_parents(cache, 0700);
    auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                             data, "base-cache-directory", cache, nullptr));
    g_free(data);
    g_free(cache);
    return manager;
}

void on_window_destroyed(GtkWidget*, gpointer open_windows) {
    if (--*static_cast<int*>(open_windows) == 0) gtk_main_quit();
}

// window.close() of the page ends its window as the window controls will.
void on_view_close(WebKitWebView* view, gpointer) {
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
}

// Each new web process gets the program's module (see web_process/); without it the page still
// works, with the embedding model on one thread.
void load_web_process_module(WebKitWebContext* web_context, gpointer) {
    std::error_code ec;
    auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    if (auto module = installed_helper(program, kWebProcessModuleName))
        webkit_web_context_set_web_extensions_directory(web_context, module->parent_path().c_str());
}

}  // namespace

GtkDesktopApp::GtkDesktopApp(const AppBuilder& builder, const AppContext& context)
    : m_builder(builder), m_context(context) {}

Status GtkDesktopApp::build() {
    adopt_event_loop_thread();
    // The window's WM_CLASS (and its application id under Wayland) carry the identifier, the
    // name of the installed menu entry, so launchers group the window under the program's icon.
    g_set_prgname(m_context.config.identifier.c_str());
    if (!gtk_init_check(nullptr, nullptr))
        return fail(display_failure_text(g_getenv("DISPLAY"), g_getenv("WAYLAND_DISPLAY")));
    gdk_set_program_class(m_context.config.identifier.c_str());
    QS_CHECK(m_builder.init_plugins(m_context.config));
    set_default_window_icon(m_context.default_window_icon);

    WebKitWebsiteDataManager* data = persistent_data_manager(m_context.config.identifier);
    m_web_context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    g_signal_connect(m_web_context, "initialize-web-extensions", G_CALLBACK(load_web_process_module), nullptr);
    register_asset_scheme(m_web_context, m_context);
    refuse_downloads(m_web_context);
    return ok_status();
}

Status GtkDesktopApp::open_window(const WindowConfig& config) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    install_page_scripts(content);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_web_context,
                                              "user-content-manager", content, "settings", settings, nullptr));
    g_object_unref(settings);
    install_navigation_policy(view);
    install_load_report(view);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);

    // The main window opens where the last run left it.
    std::optional<std::filesystem::path> placement;
    if (config.label == "main")
        if (auto data_dir = AppHandle{&m_shell}.app_data_dir(); data_dir.ok())
            placement = window_placement_file(*data_dir);
    GtkWindow* window = create_configured_window(config, view, placement);
    auto& plugins = m_window_plugins.emplace_back();
    plugins.edge = std::make_unique<GtkNativeEdge>(window, view, config.title, m_shell);
    plugins.plugins = std::make_unique<ShellPlugins>(*plugins.edge, *m_context.permissions,
                                                     PluginSettings{m_context.config.version_text});
    install_command_bridge(content, view, m_context, m_shell, *plugins.plugins, config.label);
    g_object_unref(content);
    ++m_open_windows;
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), &m_open_windows);
    if (config.label == "main") {
        m_shell.attach_main_window(window, view);
        m_main_view = view;
        m_main_plugins = plugins.plugins.get();
    }
    webkit_web_view_load_uri(view, page_url(config.url).c_str());
    return ok_status();
}

Status GtkDesktopApp::open_windows() {
    for (const auto& config : m_context.config.windows)
        if (config.create) QS_CHECK(open_window(config));
    // Everything so far ran on this thread without returning to the loop, so the page's first
    // message waits until the hook is done.
    return m_builder.run_setup(AppHandle{&m_shell});
}

void GtkDesktopApp::run() {
    if (m_open_windows > 0) gtk_main();
}

}  // namespace qs
