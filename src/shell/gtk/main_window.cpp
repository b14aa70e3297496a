#include "shell/gtk/main_window.h"

#include "shell/gtk/event_loop.h"
#include "shell/gtk/resize_edges.h"
#include "shell/gtk/window_memory.h"

namespace qs {

GtkWindowFrame::GtkWindowFrame(GtkWindow* window) : m_window(window) {
    g_object_add_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
}

GtkWindowFrame::~GtkWindowFrame() {
    if (m_window) g_object_remove_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
}

Status GtkWindowFrame::set_decorations(bool on) {
    if (!m_window) return fail("the window has already been destroyed");
    // On the event-loop thread this applies at once; from elsewhere it waits its turn there.
    auto* window = GTK_WINDOW(g_object_ref(m_window));
    run_on_event_loop([window, on] {
        gtk_window_set_decorated(window, on);
        g_object_unref(window);
    });
    return ok_status();
}

Status GtkWindowFrame::set_shadow(bool on) {
    if (!m_window) return fail("the window has already been destroyed");
    // GTK3 draws a shadow only around its own client-side frame, which an undecorated toplevel
    // does not have; on X11 and Wayland the compositor decides about shadows of such windows.
    // The wish is kept so the frame reports it truthfully; there is nothing to switch.
    m_shadow = on;
    return ok_status();
}

namespace {

constexpr const char* kTooltipsQuiet = "qs-tooltips-quiet";

// The web process answers the pointer's arrival over an element after GTK has handled what came
// next, so a quick move and click brings the clicked element's tooltip after the press, and it
// then stays over the menu or dialog the click opened for as long as the pointer rests. From a
// press until the pointer moves again the page's tooltips are held back; that move has the page
// say what is under the pointer then (the page takes a pressed element's title off itself).
void quiet_tooltips_after_press(WebKitWebView* view) {
    g_signal_connect(view, "button-press-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer) -> gboolean {
                         g_object_set_data(G_OBJECT(widget), kTooltipsQuiet, GINT_TO_POINTER(1));
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(view, "motion-notify-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer) -> gboolean {
                         g_object_set_data(G_OBJECT(widget), kTooltipsQuiet, GINT_TO_POINTER(0));
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(view, "query-tooltip",
                     G_CALLBACK(+[](GtkWidget* widget, gint, gint, gboolean, GtkTooltip*, gpointer) -> gboolean {
                         if (!g_object_get_data(G_OBJECT(widget), kTooltipsQuiet)) return FALSE;
                         // The view's own handler would answer with the late tooltip.
                         g_signal_stop_emission_by_name(widget, "query-tooltip");
                         return FALSE;
                     }),
                     nullptr);
}

}  // namespace

GtkWindow* create_configured_window(const WindowConfig& config, WebKitWebView* view,
                                    const std::optional<std::filesystem::path>& placement_file) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, config.width, config.height);
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_accept_focus(window, config.focusable);
    gtk_window_set_focus_on_map(window, config.focus);
    // Without decorations the window manager draws no border to resize by; the frame gives one.
    add_resize_edges(window);
    quiet_tooltips_after_press(view);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    if (placement_file) remember_window_placement(window, *placement_file);
    if (config.visible) gtk_window_present(window);
    return window;
}

void set_default_window_icon(std::span<const std::uint8_t> rgba_32x32) {
    if (rgba_32x32.size() != 32 * 32 * 4) return;
    // The pixels are constant program data, so the image refers to them without a copy.
    GdkPixbuf* icon =
        gdk_pixbuf_new_from_data(rgba_32x32.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4, nullptr, nullptr);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
}

}  // namespace qs
