#include "shell/gtk/gtk_shell_services.h"

#include <future>

#include "shell/assets/page_origin.h"
#include "shell/gtk/dialog_transitions.h"
#include "shell/gtk/event_loop.h"

namespace qs {
namespace {

struct FolderQuestion {
    GtkWindow* parent;  // a reference is held while the dialog is open
    std::string title;
    std::optional<std::string> answer;
    std::promise<std::optional<std::string>> done;
};

GtkWidget* folder_dialog(GtkWindow* parent, const std::string& title) {
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
    // Without a current folder GTK opens on "Recent", where no folder can be selected.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_get_home_dir());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    switch_dialog_panes_at_once(dialog);
    return dialog;
}

std::optional<std::string> chosen_folder(GtkWidget* dialog, int response) {
    if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
    char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (!path) return std::nullopt;
    std::string out(path);
    g_free(path);
    return out;
}

void on_response(GtkDialog* dialog, int response, gpointer data) {
    static_cast<FolderQuestion*>(data)->answer = chosen_folder(GTK_WIDGET(dialog), response);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Also reached when the dialog goes with its parent window, so the waiting worker always wakes.
void on_destroy(GtkWidget*, gpointer data) {
    auto* question = static_cast<FolderQuestion*>(data);
    question->done.set_value(question->answer);
    if (question->parent) g_object_unref(question->parent);
    delete question;
}

void show_folder_dialog(FolderQuestion* question) {
    GtkWidget* dialog = folder_dialog(question->parent, question->title);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), question);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), question);
    gtk_widget_show(dialog);
}

}  // namespace

GtkShellServices::~GtkShellServices() {
    if (m_view) g_object_remove_weak_pointer(G_OBJECT(m_view), reinterpret_cast<gpointer*>(&m_view));
}

void GtkShellServices::attach_main_window(GtkWindow* main, WebKitWebView* view) {
    m_main = std::make_unique<GtkWindowFrame>(main);
    m_view = view;
    g_object_add_weak_pointer(G_OBJECT(m_view), reinterpret_cast<gpointer*>(&m_view));
}

void GtkShellServices::emit_event(std::string_view event, const Json& payload) {
    // Both parts are written as JSON, so nothing in them can become script of its own.
    std::string script = "window.__quillstackEvent && window.__quillstackEvent(" + json_text(Json(event)) + ", " +
                         std::to_string(m_next_event_id++) + ", " + json_text(payload) + ");";
    run_on_event_loop([this, script = std::move(script)] {
        const char* uri = m_view ? webkit_web_view_get_uri(m_view) : nullptr;
        if (!uri || !is_own_page_url(uri)) return;
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

std::optional<std::string> GtkShellServices::pick_folder_blocking(const std::string& title) {
    GtkWindow* parent = m_main ? m_main->window() : nullptr;
    if (on_event_loop_thread()) {
        // Waiting on the event-loop thread for the loop itself would never end: run the dialog's
        // own nested loop instead.
        GtkWidget* dialog = folder_dialog(parent, title);
        int response = gtk_dialog_run(GTK_DIALOG(dialog));
        auto answer = chosen_folder(dialog, response);
        gtk_widget_destroy(dialog);
        return answer;
    }
    auto* question = new FolderQuestion{parent ? GTK_WINDOW(g_object_ref(parent)) : nullptr, title, {}, {}};
    auto answer = question->done.get_future();
    run_on_event_loop([question] { show_folder_dialog(question); });
    return answer.get();
}

WindowFrame* GtkShellServices::find_window(std::string_view label) {
    return label == "main" && m_main ? m_main.get() : nullptr;
}

}  // namespace qs
