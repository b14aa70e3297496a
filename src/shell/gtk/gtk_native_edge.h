#pragma once
// The plugins' native edge in the desktop window: GTK's window operations and dialogs, the
// system's URI handlers, script evaluation for events, and files dropped on the web view.
// Everything here runs on the GTK main loop; calls from other threads are carried over.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/native_edge.h"

namespace qs {

class GtkNativeEdge final : public NativeEdge {
public:
    // `title` is used for dialogs that bring none of their own.
    GtkNativeEdge(GtkWindow* window, WebKitWebView* view, std::string title);
    ~GtkNativeEdge() override;
    GtkNativeEdge(const GtkNativeEdge&) = delete;
    GtkNativeEdge& operator=(const GtkNativeEdge&) = delete;

    void attach(WindowEventSink* sink) override;
    Status start_dragging() override;
    Status minimize() override;
    Status set_maximized(bool maximized) override;
    bool is_maximized() override;
    double scale_factor() override;
    Status destroy_window() override;
    void show_message(const MessageDialog& dialog, MessageAnswerFn answer) override;
    void show_open(const OpenDialog& dialog, OpenAnswerFn answer) override;
    void show_save(const SaveDialog& dialog, SaveAnswerFn answer) override;
    Status open_url(const std::string& url) override;
    void emit_to_page(const std::string& event, std::int64_t id, const Json& payload) override;
    void exit_process(int code) override;
    Status restart_process() override;

    // GTK's close button: asks the plugins, and lets the window go only when the page does not
    // hold the request back. Connected to the window's "delete-event".
    bool hold_close_request();

private:
    struct DropState;
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static void on_destroyed(GtkWidget*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
    static void on_drag_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
    static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
    static void on_drag_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint info, guint time,
                             gpointer self);
    static gboolean deliver_leave(gpointer self);

    PhysicalPosition physical(gint x, gint y) const;
    void report_drag(const DragEvent& event);

    GtkWindow* m_window;  // cleared when GTK destroys it
    WebKitWebView* m_view;
    std::string m_title;
    WindowEventSink* m_sink = nullptr;
    PhysicalSize m_last_size;
    DropState* m_drop;
};

}  // namespace qs
