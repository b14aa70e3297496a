#include "shell/gtk/gtk_native_edge.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "shell/gtk/dialog_transitions.h"
#include "shell/updates/process_restart.h"

namespace qs {

namespace {

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

// Files dragged in from outside the program; drags inside the page stay WebKit's own.
bool is_outside_file_drag(GdkDragContext* context) {
    if (gtk_drag_get_source_widget(context)) return false;
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
        if (GDK_POINTER_TO_ATOM(t->data) == uri_list_atom()) return true;
    return false;
}

std::vector<std::string> dropped_paths(GtkSelectionData* data) {
    std::vector<std::string> out;
    gchar** uris = gtk_selection_data_get_uris(data);
    for (gchar** u = uris; u && *u; ++u) {
        gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
        if (path) out.emplace_back(path);
        g_free(path);
    }
    g_strfreev(uris);
    return out;
}

// GTK3's patterns are case-sensitive; "*.[pP][dD][fF]" takes "x.PDF" as well.
std::string extension_pattern(const std::string& extension) {
    std::string out = "*.";
    for (char c : extension) {
        char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
        if (lower == upper) out += c;
        else out += std::string("[") + lower + upper + "]";
    }
    return out;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& e : f.extensions) gtk_file_filter_add_pattern(filter, extension_pattern(e).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

std::string documents_folder() {
    const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    return docs ? docs : g_get_home_dir();
}

// A dialog's one answer to the page. Destroying a dialog does not emit "response": a message
// dialog goes with its parent window, and a chooser can be destroyed by others too. The page's
// call then still ends, answered as a close without a choice.
template <class Answer>
class DialogAnswer {
public:
    using Fn = std::function<void(std::optional<Answer>)>;
    // `read` turns a response into the answer while the dialog is still whole.
    using Read = std::function<std::optional<Answer>(GtkWidget*, gint)>;

    static void connect(GtkWidget* dialog, Read read, Fn done) {
        auto* self = new DialogAnswer{std::move(read), std::move(done)};
        g_signal_connect(dialog, "response", G_CALLBACK(on_response), self);
        g_signal_connect_data(
            dialog, "destroy", G_CALLBACK(on_destroy), self,
            +[](gpointer data, GClosure*) { delete static_cast<DialogAnswer*>(data); }, GConnectFlags(0));
    }

private:
    DialogAnswer(Read read, Fn done) : m_read(std::move(read)), m_done(std::move(done)) {}

    void give(std::optional<Answer> answer) {
        if (m_answered) return;
        m_answered = true;
        m_done(std::move(answer));
    }

    static void on_response(GtkDialog* dialog, gint response, gpointer data) {
        auto* self = static_cast<DialogAnswer*>(data);
        std::optional<Answer> answer = self->m_read(GTK_WIDGET(dialog), response);
        // Answered first: the destroy below frees this object.
        self->give(std::move(answer));
        gtk_widget_destroy(GTK_WIDGET(dialog));
    }

    static void on_destroy(GtkWidget*, gpointer data) { static_cast<DialogAnswer*>(data)->give(std::nullopt); }

    Read m_read;
    Fn m_done;
    bool m_answered = false;
};

// Runs a file chooser and hands its picked paths (none when cancelled) to `done`.
void run_chooser(GtkWidget* dialog, std::function<void(std::optional<std::vector<std::string>>)> done) {
    DialogAnswer<std::vector<std::string>>::connect(
        dialog,
        [](GtkWidget* d, gint response) -> std::optional<std::vector<std::string>> {
            if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
            std::vector<std::string> picked;
            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
            for (GSList* f = files; f; f = f->next) picked.emplace_back(static_cast<char*>(f->data));
            g_slist_free_full(files, g_free);
            return picked;
        },
        std::move(done));
    switch_dialog_panes_at_once(dialog);
    gtk_widget_show(dialog);
}

}  // namespace

// One outside drag at a time. GTK sends "drag-leave" just before "drag-drop", so a leave is
// reported only from an idle callback, once it is clear no drop followed.
struct GtkNativeEdge::DropState {
    enum class Stage { None, Entering, Inside, Dropping, Done };
    GdkDragContext* context = nullptr;
    Stage stage = Stage::None;
    PhysicalPosition position;
    guint leave_source = 0;
};

GtkNativeEdge::GtkNativeEdge(GtkWindow* window, WebKitWebView* view, std::string title, ShellServices& page_events)
    : m_window(window),
      m_view(WEBKIT_WEB_VIEW(g_object_ref(view))),
      m_title(std::move(title)),
      m_page_events(page_events),
      m_drop(new DropState) {
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);
    GtkWidget* w = GTK_WIDGET(view);
    g_signal_connect(w, "drag-motion", G_CALLBACK(on_drag_motion), this);
    g_signal_connect(w, "drag-leave", G_CALLBACK(on_drag_leave), this);
    g_signal_connect(w, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(w, "drag-data-received", G_CALLBACK(on_drag_data), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
}

GtkNativeEdge::~GtkNativeEdge() {
    if (m_drop->leave_source) g_source_remove(m_drop->leave_source);
    if (m_window) g_signal_handlers_disconnect_by_data(m_window, this);
    // The view is held, so it is still an object here even when its window has destroyed it.
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_object_unref(m_view);
    delete m_drop;
}

void GtkNativeEdge::attach(WindowEventSink* sink) { m_sink = sink; }

bool GtkNativeEdge::hold_close_request() { return m_sink && m_sink->window_close_requested(); }

gboolean GtkNativeEdge::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    return static_cast<GtkNativeEdge*>(self)->hold_close_request() ? TRUE : FALSE;
}

gboolean GtkNativeEdge::on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
    auto* edge = static_cast<GtkNativeEdge*>(self);
    int scale = gtk_widget_get_scale_factor(widget);
    PhysicalSize size{event->width * scale, event->height * scale};
    if ((size.width != edge->m_last_size.width || size.height != edge->m_last_size.height) && edge->m_sink) {
        edge->m_last_size = size;
        edge->m_sink->window_resized(size);
    }
    return FALSE;
}

void GtkNativeEdge::on_destroyed(GtkWidget*, gpointer self) { static_cast<GtkNativeEdge*>(self)->m_window = nullptr; }

void GtkNativeEdge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* edge = static_cast<GtkNativeEdge*>(self);
    // At the start, not at the commit: the new document's first calls can reach us before the
    // commit is reported, and must not be forgotten with the old page's.
    if (event == WEBKIT_LOAD_STARTED && edge->m_sink) edge->m_sink->page_changed();
}

PhysicalPosition GtkNativeEdge::physical(gint x, gint y) const {
    double scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_view));
    return PhysicalPosition{x * scale, y * scale};
}

void GtkNativeEdge::report_drag(const DragEvent& event) {
    if (m_sink) m_sink->files_dragged(event);
}

gboolean GtkNativeEdge::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                       gpointer self) {
    auto* edge = static_cast<GtkNativeEdge*>(self);
    DropState& d = *edge->m_drop;
    if (!is_outside_file_drag(context)) return FALSE;
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    PhysicalPosition at = edge->physical(x, y);
    if (d.context != context || d.stage == DropState::Stage::None || d.stage == DropState::Stage::Done) {
        // A new drag: its paths are asked for now, and "enter" goes out when they arrive.
        d.context = context;
        d.stage = DropState::Stage::Entering;
        d.position = at;
        gtk_drag_get_data(widget, context, uri_list_atom(), time);
    } else if (d.stage == DropState::Stage::Inside) {
        edge->report_drag(DragEvent{DragPhase::Over, {}, at});
    } else {
        d.position = at;
    }
    return TRUE;
}

void GtkNativeEdge::on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer self) {
    auto* edge = static_cast<GtkNativeEdge*>(self);
    DropState& d = *edge->m_drop;
    if (context != d.context || d.stage == DropState::Stage::None) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    if (!d.leave_source) d.leave_source = g_idle_add(deliver_leave, edge);
}

gboolean GtkNativeEdge::deliver_leave(gpointer self) {
    auto* edge = static_cast<GtkNativeEdge*>(self);
    DropState& d = *edge->m_drop;
    d.leave_source = 0;
    if (d.stage == DropState::Stage::Entering || d.stage == DropState::Stage::Inside) {
        d.stage = DropState::Stage::None;
        edge->report_drag(DragEvent{DragPhase::Leave, {}, {}});
    }
    return G_SOURCE_REMOVE;
}

gboolean GtkNativeEdge::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                     gpointer self) {
    auto* edge = static_cast<GtkNativeEdge*>(self);
    DropState& d = *edge->m_drop;
    if (!is_outside_file_drag(context) || context != d.context) return FALSE;
    d.stage = DropState::Stage::Dropping;
    d.position = edge->physical(x, y);
    gtk_drag_get_data(widget, context, uri_list_atom(), time);
    return TRUE;
}

void GtkNativeEdge::on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                                 guint time, gpointer self) {
    auto* edge = static_cast<GtkNativeEdge*>(self);
    DropState& d = *edge->m_drop;
    if (context != d.context || d.stage == DropState::Stage::None) return;
    // WebKit must never see outside files: it would navigate to the first one.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    if (d.stage == DropState::Stage::Entering) {
        d.stage = DropState::Stage::Inside;
        edge->report_drag(DragEvent{DragPhase::Enter, dropped_paths(data), d.position});
    } else if (d.stage == DropState::Stage::Dropping) {
        std::vector<std::string> paths = dropped_paths(data);
        d.stage = DropState::Stage::Done;
        edge->report_drag(DragEvent{DragPhase::Drop, paths, d.position});
        gtk_drag_finish(context, !paths.empty(), FALSE, time);
    }
}

Status GtkNativeEdge::start_dragging() {
    if (!m_window) return fail("The window is gone.");
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(m_window)));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return fail("No pointer to move the window with.");
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(m_window, 1, x, y, GDK_CURRENT_TIME);
    return ok_status();
}

Status GtkNativeEdge::minimize() {
    if (!m_window) return fail("The window is gone.");
    gtk_window_iconify(m_window);
    return ok_status();
}

Status GtkNativeEdge::set_maximized(bool maximized) {
    if (!m_window) return fail("The window is gone.");
    if (maximized) gtk_window_maximize(m_window);
    else gtk_window_unmaximize(m_window);
    return ok_status();
}

bool GtkNativeEdge::is_maximized() { return m_window && gtk_window_is_maximized(m_window); }

double GtkNativeEdge::scale_factor() { return m_window ? gtk_widget_get_scale_factor(GTK_WIDGET(m_window)) : 1.0; }

Status GtkNativeEdge::destroy_window() {
    if (m_window) gtk_widget_destroy(GTK_WIDGET(m_window));
    return ok_status();
}

namespace {

// A message dialog sizes itself to its text, so a short question gets a window narrower than its
// own title, which the window manager then cuts. It starts wide enough for the title with room
// for the frame's buttons, and never narrower than a comfortable line of text.
int message_dialog_width(GtkWidget* dialog, const std::string& title) {
    constexpr int kMinimum = 400, kFrameRoom = 160;
    PangoLayout* layout = gtk_widget_create_pango_layout(dialog, title.c_str());
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return std::max(kMinimum, width + kFrameRoom);
}

// A page tooltip drawn when the dialog opens would stay over it: GTK hides a tooltip on pointer
// and key events of the window below, and a modal dialog takes those. The page's tooltips are
// off while the dialog is up.
void hide_page_tooltips_while(GtkWidget* dialog, GtkWidget* view) {
    gtk_widget_set_has_tooltip(view, FALSE);
    gtk_tooltip_trigger_tooltip_query(gtk_widget_get_display(view));
    g_signal_connect_object(
        dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer v) { gtk_widget_set_has_tooltip(GTK_WIDGET(v), TRUE); }),
        view, GConnectFlags(0));
}

// A button label becomes a mnemonic label: its own underscores are doubled, and its first letter
// is the Alt key for it.
std::string mnemonic_label(const std::string& label) {
    std::string out = "_";
    for (char c : label) {
        if (c == '_') out += '_';
        out += c;
    }
    return out;
}

}  // namespace

void GtkNativeEdge::show_message(const MessageDialog& dialog, MessageAnswerFn answer) {
    GtkMessageType type = dialog.kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                          : dialog.kind == MessageKind::Error ? GTK_MESSAGE_ERROR
                                                              : GTK_MESSAGE_INFO;
    GtkButtonsType buttons = !dialog.custom_labels.empty()           ? GTK_BUTTONS_NONE
                             : dialog.buttons == ButtonSet::YesNo    ? GTK_BUTTONS_YES_NO
                             : dialog.buttons == ButtonSet::OkCancel ? GTK_BUTTONS_OK_CANCEL
                                                                     : GTK_BUTTONS_OK;
    GtkWidget* d = gtk_message_dialog_new(m_window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          type, buttons, "%s", dialog.message.c_str());
    const std::string title = dialog.title.empty() ? m_title : dialog.title;
    gtk_window_set_title(GTK_WINDOW(d), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(d), message_dialog_width(d, title), -1);
    // Custom buttons answer with their position: GTK keeps response ids from 0 up for the caller.
    for (std::size_t i = 0; i < dialog.custom_labels.size(); ++i)
        gtk_dialog_add_button(GTK_DIALOG(d), mnemonic_label(dialog.custom_labels[i]).c_str(), static_cast<gint>(i));
    DialogAnswer<std::string>::connect(
        d,
        [labels = dialog.custom_labels](GtkWidget*, gint response) -> std::optional<std::string> {
            if (!labels.empty()) {
                if (response >= 0 && static_cast<std::size_t>(response) < labels.size())
                    return labels[static_cast<std::size_t>(response)];
                return std::nullopt;
            }
            switch (response) {
                case GTK_RESPONSE_OK: return "Ok";
                case GTK_RESPONSE_CANCEL: return "Cancel";
                case GTK_RESPONSE_YES: return "Yes";
                case GTK_RESPONSE_NO: return "No";
                default: return std::nullopt;  // Escape, or the dialog's own close button
            }
        },
        [answer = std::move(answer)](std::optional<std::string> label) { answer(std::move(label)); });
    hide_page_tooltips_while(d, GTK_WIDGET(m_view));
    gtk_widget_show(d);
}

void GtkNativeEdge::show_open(const OpenDialog& dialog, OpenAnswerFn answer) {
    GtkFileChooserAction action =
        dialog.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title = !dialog.title.empty() ? dialog.title : dialog.directory ? "Select folder" : "Open";
    GtkWidget* d = gtk_file_chooser_dialog_new(title.c_str(), m_window, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                               dialog.directory ? "_Select" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
    gtk_window_set_modal(GTK_WINDOW(d), TRUE);
    gtk_file_chooser_set_select_multiple(chooser, dialog.multiple);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    add_filters(chooser, dialog.filters);
    if (!dialog.default_path.empty()) {
        if (g_file_test(dialog.default_path.c_str(), G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_current_folder(chooser, dialog.default_path.c_str());
        else gtk_file_chooser_set_filename(chooser, dialog.default_path.c_str());
    }
    hide_page_tooltips_while(d, GTK_WIDGET(m_view));
    run_chooser(
        d, [answer = std::move(answer)](std::optional<std::vector<std::string>> picked) { answer(std::move(picked)); });
}

void GtkNativeEdge::show_save(const SaveDialog& dialog, SaveAnswerFn answer) {
    GtkWidget* d = gtk_file_chooser_dialog_new(dialog.title.empty() ? "Save" : dialog.title.c_str(), m_window,
                                               GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL, "_Save",
                                               GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
    gtk_window_set_modal(GTK_WINDOW(d), TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, dialog.confirm_overwrite);
    add_filters(chooser, dialog.filters);
    gchar* folder = g_path_get_dirname(dialog.default_path.c_str());
    gchar* name = g_path_get_basename(dialog.default_path.c_str());
    bool has_folder = g_path_is_absolute(dialog.default_path.c_str());
    gtk_file_chooser_set_current_folder(chooser, has_folder ? folder : documents_folder().c_str());
    if (!dialog.default_path.empty()) gtk_file_chooser_set_current_name(chooser, name);
    g_free(folder);
    g_free(name);
    hide_page_tooltips_while(d, GTK_WIDGET(m_view));
    run_chooser(d, [answer = std::move(answer)](std::optional<std::vector<std::string>> picked) {
        if (!picked || picked->empty()) return answer(std::optional<std::string>{});
        answer(std::optional<std::string>(picked->front()));
    });
}

Status GtkNativeEdge::open_url(const std::string& url) {
    // Straight to the handler GIO has for the scheme: no shell and no command line in between.
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return ok_status();
    std::string message = error && error->message ? error->message : "No handler for " + url;
    g_clear_error(&error);
    return fail(message);
}

void GtkNativeEdge::emit_to_page(const std::string& event, std::int64_t, const Json& payload) {
    m_page_events.emit_event(event, payload);
}

void GtkNativeEdge::exit_process(int code) { std::exit(code); }

Status GtkNativeEdge::restart_process() { return restart_current_program(); }

}  // namespace qs
