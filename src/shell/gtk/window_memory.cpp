#include "shell/gtk/window_memory.h"

#include <vector>

#include "shell/window_placement.h"

namespace qs {
namespace {

// How long the window must stay still before its placement is written: a drag or a resize sends
// many changes, and one write after the last is enough.
constexpr guint kQuietMs = 400;

struct Memory {
    std::filesystem::path file;
    WindowPlacement placement;
    bool known = false;  // false until a placement was read or taken: nothing to write yet
    guint pending = 0;
};

std::vector<ScreenArea> work_areas(GdkDisplay* display) {
    std::vector<ScreenArea> areas;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    auto add = [&](GdkMonitor* monitor) {
        GdkRectangle r;
        gdk_monitor_get_workarea(monitor, &r);
        areas.push_back({r.x, r.y, r.width, r.height});
    };
    if (primary) add(primary);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (monitor != primary) add(monitor);
    }
    return areas;
}

// Takes the window's state as it is now; the place and size only while it is in its normal state,
// so that the maximised size never replaces the one to return to.
void take_state(GtkWindow* window, Memory& memory) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    if (!gdk || (state & (GDK_WINDOW_STATE_WITHDRAWN | GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_FULLSCREEN)))
        return;
    memory.known = true;
    memory.placement.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    if (memory.placement.maximized || (state & GDK_WINDOW_STATE_TILED)) return;
    ScreenArea& normal = memory.placement.normal;
    gtk_window_get_position(window, &normal.x, &normal.y);
    gtk_window_get_size(window, &normal.width, &normal.height);
}

gboolean write_when_quiet(gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    memory->pending = 0;
    if (memory->known) (void)write_window_placement(memory->file, memory->placement);
    return G_SOURCE_REMOVE;
}

// Each change is taken at once, and written once the window has been still for a moment.
gboolean on_change(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    take_state(GTK_WINDOW(widget), *memory);
    if (memory->pending) g_source_remove(memory->pending);
    memory->pending = g_timeout_add(kQuietMs, write_when_quiet, memory);
    return FALSE;
}

// A change the window made just before it closed is written now rather than lost.
void on_destroy(GtkWidget*, gpointer data) {
    auto* memory = static_cast<Memory*>(data);
    if (!memory->pending) return;
    g_source_remove(memory->pending);
    write_when_quiet(memory);
}

}  // namespace

void remember_window_placement(GtkWindow* window, const std::filesystem::path& file) {
    auto* memory = new Memory{file, {}, false, 0};
    gtk_window_get_default_size(window, &memory->placement.normal.width, &memory->placement.normal.height);
    if (auto saved = read_window_placement(file)) {
        auto areas = work_areas(gtk_widget_get_display(GTK_WIDGET(window)));
        memory->placement = fit_to_screens(*saved, areas);
        memory->known = true;
        const ScreenArea& normal = memory->placement.normal;
        gtk_window_set_default_size(window, normal.width, normal.height);
        gtk_window_move(window, normal.x, normal.y);
        if (memory->placement.maximized) gtk_window_maximize(window);
    }
    g_object_set_data_full(G_OBJECT(window), "qs-window-memory", memory,
                           [](gpointer data) { delete static_cast<Memory*>(data); });
    g_signal_connect(window, "configure-event", G_CALLBACK(on_change), memory);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_change), memory);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), memory);
}

}  // namespace qs
