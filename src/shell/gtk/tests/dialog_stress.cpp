// Drives every native dialog of the desktop window many times in a row, with real X input (XTest)
// where a person would use the keyboard or the pointer, and drops files on the page from a second
// X client, while events and calls keep reaching the page. Meant for the sanitizer build: any memory fault ends the run there, and any warning or
// critical that GLib, GDK or GTK logs fails it here.
//
// usage: quillstack_dialog_stress [ROUNDS]   (under with_xvfb.py --window-manager; default 50)
#include <glib/gstdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib/app_builder.h"
#include "lib/setup_main_window.h"
#include "shell/assets/embedded_assets.h"
#include "shell/gtk/desktop_app.h"
#include "shell/gtk/platform_workarounds.h"
#include "shell/gtk/tests/page_call.h"
#include "shell/gtk/tests/x_input.h"
#include "support/json.h"
#include "testing/temp_dir.h"

namespace qs {
namespace {

std::vector<std::string> g_log_lines;  // every warning and critical logged in the process

GLogWriterOutput keep_warnings(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
        std::string domain, message;
        for (gsize i = 0; i < count; ++i) {
            std::string key = fields[i].key;
            const char* value = static_cast<const char*>(fields[i].value);
            if (key == "GLIB_DOMAIN" && value) domain = value;
            if (key == "MESSAGE" && value) message = value;
        }
        g_log_lines.push_back(domain + ": " + message);
    }
    return g_log_writer_default(level, fields, count, nullptr);
}

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "FAIL: %s\n", why.c_str());
    std::fflush(stdout);
    std::_Exit(1);
}

// Turns the loop until `done` holds; a dialog or page that never answers ends the run.
void spin_until(const std::function<bool()>& done, const std::string& what, double seconds = 60) {
    gint64 deadline = g_get_monotonic_time() + gint64(seconds * G_USEC_PER_SEC);
    while (!done()) {
        if (g_get_monotonic_time() > deadline) give_up("no answer within the time: " + what);
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
}

void spin_for(double seconds) {
    gint64 end = g_get_monotonic_time() + gint64(seconds * G_USEC_PER_SEC);
    while (g_get_monotonic_time() < end)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
}

DesktopHost* g_host = nullptr;

WebKitWebView* view() { return g_host->app->main_view(); }

std::unique_ptr<ScriptResult> start_script(const std::string& body) {
    auto call = std::make_unique<ScriptResult>();
    webkit_web_view_call_async_javascript_function(view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_script_done, call.get());
    return call;
}

std::unique_ptr<ScriptResult> start_post(const std::string& cmd, const Json& args) {
    return start_script("return await window.webkit.messageHandlers.bridge.postMessage({cmd: " + json_text(Json(cmd)) +
                        ", args: " + json_text(args) + "});");
}

// The reply's value, or the run ends when the reply is not an ok one.
Json finish(std::unique_ptr<ScriptResult> call, const std::string& what) {
    spin_until([&] { return call->done; }, what);
    if (!call->error.empty()) give_up(what + ": " + call->error);
    Json reply = Json::parse(call->json, nullptr, false);
    if (!reply.is_object() || reply.value("status", "") != "ok") give_up(what + ": " + call->json);
    return reply["value"];
}

void step(const std::string& what) {
    std::printf("  %s\n", what.c_str());
    std::fflush(stdout);
}

void expect(const Json& got, const Json& wanted, const std::string& what) {
    if (got != wanted) give_up(what + ": got " + json_text(got) + ", expected " + json_text(wanted));
    step(what);
}

// ---- finding the dialogs

template <class Type>
GtkWidget* shown_toplevel(Type is_kind, GtkWidget* other_than = nullptr) {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        GtkWidget* widget = GTK_WIDGET(w->data);
        if (widget != other_than && is_kind(widget) && gtk_widget_get_mapped(widget)) found = widget;
    }
    g_list_free(windows);
    return found;
}

bool is_chooser(GtkWidget* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); }
bool is_message(GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); }

// Waits until a dialog of the kind is shown and has the keyboard; then a moment more, as a
// person would, so its folder and icons have loaded.
GtkWidget* wait_for_dialog(bool (*is_kind)(GtkWidget*), const std::string& what) {
    GtkWidget* dialog = nullptr;
    spin_until([&] { return (dialog = shown_toplevel(is_kind)) != nullptr; }, what + " to open");
    spin_until([&] { return gtk_window_is_active(GTK_WINDOW(dialog)); }, what + " to take the keyboard");
    spin_for(0.35);
    return dialog;
}

bool closes_within(GtkWidget* dialog, double seconds) {
    GtkWidget* watched = dialog;
    g_object_add_weak_pointer(G_OBJECT(watched), reinterpret_cast<gpointer*>(&watched));
    gint64 deadline = g_get_monotonic_time() + gint64(seconds * G_USEC_PER_SEC);
    while (watched && gtk_widget_get_visible(watched) && g_get_monotonic_time() < deadline) spin_for(0.05);
    bool closed = !watched || !gtk_widget_get_visible(watched);
    if (watched) g_object_remove_weak_pointer(G_OBJECT(watched), reinterpret_cast<gpointer*>(&watched));
    return closed;
}

void wait_closed(GtkWidget* dialog, const std::string& what) {
    if (!closes_within(dialog, 60)) give_up("no answer within the time: " + what + " to close");
}

GtkWidget* response_button(GtkWidget* dialog, int response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    if (!button) give_up("no button for response " + std::to_string(response));
    return button;
}

// Points the chooser at `path` and waits until it holds it (the folder loads asynchronously).
void choose_path(GtkWidget* chooser, const std::string& path, bool as_name) {
    GtkFileChooser* c = GTK_FILE_CHOOSER(chooser);
    if (as_name) {
        gchar* folder = g_path_get_dirname(path.c_str());
        gchar* name = g_path_get_basename(path.c_str());
        gtk_file_chooser_set_current_folder(c, folder);
        gtk_file_chooser_set_current_name(c, name);
        g_free(folder);
        g_free(name);
    } else {
        gtk_file_chooser_select_filename(c, path.c_str());
    }
    spin_for(0.5);
}

// ---- the paths

struct Files {
    std::string folder;       // what the choosers show
    std::string note, other;  // two files to open
    std::string existing;     // a file a save replaces
    std::string pair_folder;  // holds only the two files opened together
    std::string pair_first, pair_second;
};

std::string make_file(const std::string& folder, const std::string& name, const std::string& text) {
    std::string path = folder + "/" + name;
    if (!g_file_set_contents(path.c_str(), text.c_str(), -1, nullptr)) give_up("cannot write " + path);
    return path;
}

Json save_options(const std::string& title, const std::string& name, const std::string& filter,
                  const std::string& extension) {
    return Json{{"options",
                 {{"title", title},
                  {"defaultPath", name},
                  {"filters", Json::array({{{"name", filter}, {"extensions", {extension}}}})}}}};
}

void message_round(int round) {
    struct Case {
        Json args;
        std::vector<int> responses;  // one per button, in display order
        std::vector<std::string> labels;
    };
    std::vector<Case> cases = {
        {{{"message", "Saved."}}, {GTK_RESPONSE_OK}, {"Ok"}},
        {{{"message", "Discard the edits?"}, {"buttons", "OkCancel"}, {"kind", "warning"}},
         {GTK_RESPONSE_OK, GTK_RESPONSE_CANCEL},
         {"Ok", "Cancel"}},
        {{{"message", "Quit Quillstack?"}, {"title", "Exit application"}, {"buttons", "YesNo"}},
         {GTK_RESPONSE_YES, GTK_RESPONSE_NO},
         {"Yes", "No"}},
        {{{"message", "Import 2 Markdown file(s)?"},
          {"kind", "error"},
          {"buttons", {{"custom", {"Import", "Keep_both", "Cancel"}}}}},
         {0, 1, 2},
         {"Import", "Keep_both", "Cancel"}},
    };
    for (const Case& c : cases) {
        // Each button by a click, then a close by Escape, which answers the refusing label.
        for (std::size_t i = 0; i <= c.responses.size(); ++i) {
            auto call = start_post("plugin:dialog|message", c.args);
            GtkWidget* dialog = wait_for_dialog(is_message, "message dialog");
            if (i < c.responses.size()) click_widget(response_button(dialog, c.responses[i]));
            else press_key("Escape");
            wait_closed(dialog, "message dialog");
            std::string wanted = i < c.responses.size() ? c.labels[i] : c.labels.back();
            expect(finish(std::move(call), "message"), wanted, "message round " + std::to_string(round));
        }
    }
    // The first button by its mnemonic.
    auto call = start_post("plugin:dialog|message", Json{{"message", "Delete it?"}, {"buttons", "YesNo"}});
    GtkWidget* dialog = wait_for_dialog(is_message, "message dialog");
    press_key("y", "Alt_L");
    wait_closed(dialog, "message dialog");
    expect(finish(std::move(call), "message"), "Yes", "message by mnemonic");
}

void folder_round(const Files& files) {
    // Chosen with the pointer on Select.
    auto call = start_post("pick_vault_folder", Json::object());
    GtkWidget* chooser = wait_for_dialog(is_chooser, "folder chooser");
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), files.folder.c_str());
    spin_for(0.5);
    click_widget(response_button(chooser, GTK_RESPONSE_ACCEPT));
    wait_closed(chooser, "folder chooser");
    expect(finish(std::move(call), "folder"), files.folder, "folder chosen");

    // Cancelled with the pointer, then closed by Escape.
    for (bool escape : {false, true}) {
        call = start_post("pick_vault_folder", Json::object());
        chooser = wait_for_dialog(is_chooser, "folder chooser");
        if (escape) press_key("Escape");
        else click_widget(response_button(chooser, GTK_RESPONSE_CANCEL));
        wait_closed(chooser, "folder chooser");
        expect(finish(std::move(call), "folder"), nullptr, escape ? "folder by Escape" : "folder cancelled");
    }
}

// The next chooser opens on its path bar and file list, whatever the last one was left showing.
void show_path_bar_next() {
    GSettings* chooser_settings = g_settings_new("org.gtk.Settings.FileChooser");
    g_settings_set_enum(chooser_settings, "location-mode", 0);  // path-bar
    g_object_unref(chooser_settings);
}

std::string location_text(GtkWidget* chooser) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(chooser));
    return focus && GTK_IS_ENTRY(focus) ? gtk_entry_get_text(GTK_ENTRY(focus)) : "";
}

void open_round(const Files& files) {
    Json one = {{"options",
                 {{"title", "Choose a note file to import"},
                  {"multiple", false},
                  {"directory", false},
                  {"filters", Json::array({{{"name", "Notes"}, {"extensions", {"md", "txt", "pdf"}}}})}}}};
    // One file, typed into the location field and taken with Return. The chooser remembers that
    // its field was open last time, and Control+L then closes it (GTK destroys the focused field
    // inside that key press and logs a critical of its own); a person presses it once, on a
    // chooser that shows its path bar.
    show_path_bar_next();
    auto call = start_post("plugin:dialog|open", one);
    GtkWidget* chooser = wait_for_dialog(is_chooser, "open dialog");
    press_key("l", "Control_L");
    // Typed only once the field is on screen, as a person would; keys sent to it before that
    // reach a widget GTK has not realized yet.
    spin_until(
        [&] {
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(chooser));
            return focus && GTK_IS_ENTRY(focus) && gtk_widget_get_mapped(focus);
        },
        "the location field to show", 10);
    spin_for(0.2);
    type_text(files.note);
    spin_for(0.4);
    // The field completes names as they are typed; should a completion have raced the keys,
    // the path is typed once more over it, as a person would on seeing it.
    for (int again = 0; again < 3 && location_text(chooser) != files.note; ++again) {
        std::printf("    typed path read back as \"%s\"; typing it again\n", location_text(chooser).c_str());
        press_key("a", "Control_L");
        type_text(files.note);
        spin_for(0.4);
    }
    press_key("Return");
    // Return taken by the completion's popup closes only the popup; a person presses it again.
    if (!closes_within(chooser, 3)) {
        std::printf("    the chooser stayed open after Return (field: \"%s\"); Return again\n",
                    location_text(chooser).c_str());
        press_key("Return");
        wait_closed(chooser, "open dialog");
    }
    expect(finish(std::move(call), "open"), files.note, "open one by typing");

    // One file, picked and opened with the pointer.
    call = start_post("plugin:dialog|open", one);
    chooser = wait_for_dialog(is_chooser, "open dialog");
    choose_path(chooser, files.other, false);
    click_widget(response_button(chooser, GTK_RESPONSE_ACCEPT));
    wait_closed(chooser, "open dialog");
    expect(finish(std::move(call), "open"), files.other, "open one by the pointer");

    // Several files, as a person picks them: the chooser opens on a folder holding just the
    // two, Control+A in its file list selects both, Open takes them.
    Json several = one;
    several["options"]["multiple"] = true;
    several["options"]["defaultPath"] = files.pair_folder;
    call = start_post("plugin:dialog|open", several);
    chooser = wait_for_dialog(is_chooser, "open dialog");
    // The folder loads asynchronously; a selection made before that is lost, so the keys are
    // pressed again until both files are held.
    spin_until(
        [&] {
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(chooser));
            if (focus && GTK_IS_TREE_VIEW(focus)) press_key("a", "Control_L");
            spin_for(0.3);
            GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
            guint count = g_slist_length(chosen);
            g_slist_free_full(chosen, g_free);
            return count == 2;
        },
        "both files to be selected");
    click_widget(response_button(chooser, GTK_RESPONSE_ACCEPT));
    wait_closed(chooser, "open dialog");
    Json picked = finish(std::move(call), "open several");
    if (picked != Json::array({files.pair_first, files.pair_second}) &&
        picked != Json::array({files.pair_second, files.pair_first}))
        give_up("open several: got " + json_text(picked));
    step("open several");

    // Cancelled by the pointer and by Escape.
    for (bool escape : {false, true}) {
        call = start_post("plugin:dialog|open", one);
        chooser = wait_for_dialog(is_chooser, "open dialog");
        if (escape) press_key("Escape");
        else click_widget(response_button(chooser, GTK_RESPONSE_CANCEL));
        wait_closed(chooser, "open dialog");
        expect(finish(std::move(call), "open"), nullptr, "open cancelled");
    }
}

// Answers the save dialog's replace question by a key. GTK asks it in a nested loop while it
// handles the click on Save, so the answer comes from a timer that runs inside that loop.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(const char* key) : m_key(key) { m_source = g_timeout_add(50, poll, this); }
    ~QuestionAnswerer() { g_source_remove(m_source); }
    bool answered() const { return m_answered; }

private:
    static gboolean poll(gpointer data) {
        auto* self = static_cast<QuestionAnswerer*>(data);
        GtkWidget* question = shown_toplevel(is_message);
        if (self->m_answered || !question || !gtk_window_is_active(GTK_WINDOW(question))) return G_SOURCE_CONTINUE;
        if (++self->m_ticks < 6) return G_SOURCE_CONTINUE;
        press_key(self->m_key);
        self->m_answered = true;
        return G_SOURCE_CONTINUE;
    }
    const char* m_key;
    guint m_source;
    int m_ticks = 0;
    bool m_answered = false;
};

void save_round(const Files& files, int round) {
    struct Export {
        Json args;
        std::string extension;
    };
    std::vector<Export> exports = {
        {save_options("Save exported PDF", "Plan.pdf", "PDF", "pdf"), "pdf"},
        {save_options("Export prompt templates", "prompt-templates.json", "JSON", "json"), "json"},
    };
    for (const Export& e : exports) {
        // Saved under a new name typed into the name field, taken with Return.
        std::string fresh = files.folder + "/saved-" + std::to_string(round) + "." + e.extension;
        auto call = start_post("plugin:dialog|save", e.args);
        GtkWidget* chooser = wait_for_dialog(is_chooser, "save dialog");
        choose_path(chooser, fresh, true);
        press_key("Return");
        wait_closed(chooser, "save dialog");
        expect(finish(std::move(call), "save"), fresh, "save typed");

        // Saved over an existing file: the replace question, which GTK runs in a loop of its own
        // inside the click, is answered yes by Return.
        call = start_post("plugin:dialog|save", e.args);
        chooser = wait_for_dialog(is_chooser, "save dialog");
        choose_path(chooser, files.existing, true);
        {
            QuestionAnswerer answer("Return");
            click_widget(response_button(chooser, GTK_RESPONSE_ACCEPT));
            wait_closed(chooser, "save dialog");
            if (!answer.answered()) give_up("no replace question was asked");
        }
        expect(finish(std::move(call), "save"), files.existing, "save replacing");

        // The replace question refused by Escape, then the chooser cancelled by the pointer.
        call = start_post("plugin:dialog|save", e.args);
        chooser = wait_for_dialog(is_chooser, "save dialog");
        choose_path(chooser, files.existing, true);
        {
            QuestionAnswerer answer("Escape");
            click_widget(response_button(chooser, GTK_RESPONSE_ACCEPT));
            spin_until([&] { return answer.answered() && !shown_toplevel(is_message); }, "the replace question");
        }
        spin_for(0.3);
        click_widget(response_button(chooser, GTK_RESPONSE_CANCEL));
        wait_closed(chooser, "save dialog");
        expect(finish(std::move(call), "save"), nullptr, "save cancelled after the question");

        // Closed by Escape.
        call = start_post("plugin:dialog|save", e.args);
        chooser = wait_for_dialog(is_chooser, "save dialog");
        press_key("Escape");
        wait_closed(chooser, "save dialog");
        expect(finish(std::move(call), "save"), nullptr, "save by Escape");
    }
}

// The second program drops come from, on the same X server; it stays for the whole run.
class DropSource {
public:
    explicit DropSource(const std::vector<std::string>& paths) {
        std::vector<std::string> args = {QS_DROP_SOURCE, "1040", "640"};
        args.insert(args.end(), paths.begin(), paths.end());
        std::vector<gchar*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        gint out = -1;
        GError* error = nullptr;
        if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                      &m_pid, &m_input, &out, nullptr, &error))
            give_up(std::string("cannot start the drop source: ") + (error ? error->message : "?"));
        FILE* said = fdopen(out, "r");
        char line[128] = {};
        if (!said || !std::fgets(line, sizeof line, said) ||
            std::sscanf(line, "ready %d %d %d %d", &x, &y, &width, &height) != 4)
            give_up(std::string("the drop source did not show: ") + line);
        std::fclose(said);
    }
    ~DropSource() {
        close(m_input);  // it ends when its input closes
        int status = 0;
        waitpid(m_pid, &status, 0);
        g_spawn_close_pid(m_pid);
    }
    int x = 0, y = 0, width = 0, height = 0;

private:
    GPid m_pid = 0;
    gint m_input = -1;
};

int page_drops() {
    auto call = start_script("return window.__stress.drops.length;");
    spin_until([&] { return call->done; }, "the page's drop count");
    return std::atoi(call->json.c_str());
}

// Files dragged from the other program onto the page, with the button held and the pointer
// moved in steps as a hand would, while events and calls keep running.
void drop_round(const DropSource& source, const Files& files) {
    int before = page_drops();
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view()));
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    int from_x = source.x + source.width / 2, from_y = source.y + source.height / 2;
    int to_x = ox + 200, to_y = oy + 200;  // inside the page, away from the source window
    move_pointer(from_x, from_y);
    spin_for(0.15);
    press_button(true);
    spin_for(0.15);
    constexpr int steps = 24;
    for (int i = 1; i <= steps; ++i) {
        move_pointer(from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps);
        spin_for(0.04);
    }
    for (int i = 0; i < 5; ++i) {  // a few moves over the page before letting go
        move_pointer(to_x + i, to_y + i);
        spin_for(0.05);
    }
    press_button(false);
    spin_until([&] { return page_drops() > before; }, "the drop to reach the page", 20);
    auto last = start_script("return window.__stress.drops[window.__stress.drops.length - 1];");
    spin_until([&] { return last->done; }, "the dropped paths");
    Json got = Json::parse(last->json, nullptr, false);
    expect(got, Json::array({files.pair_first, files.pair_second}), "files dropped from another program");
    spin_for(0.2);
}

// Events from another thread and calls from the page keep arriving while dialogs open and close.
class Traffic {
public:
    Traffic() {
        m_thread = std::thread([this] {
            int n = 0;
            while (!m_stop) {
                g_host->app->shell().emit_event("stress-tick", Json{{"n", n++}});
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
        m_page = start_script(R"(
            window.__stress = { ticks: 0, calls: 0, stop: false, drops: [] };
            // The page's own channel installs its handler when it starts; it keeps getting the
            // ticks, and ours stays in front of it. The drops stay ours, so the page does not act.
            let pageHandler = window.__quillstackEvent;
            const ours = (event, id, payload) => {
                window.__stress.ticks++;
                if (event === 'window://drag-drop') window.__stress.drops.push(payload.paths);
                else if (!event.startsWith('window://drag') && pageHandler) pageHandler(event, id, payload);
            };
            Object.defineProperty(window, '__quillstackEvent',
                {configurable: true, get: () => ours, set: (handler) => { pageHandler = handler; }});
            await window.webkit.messageHandlers.bridge.postMessage({cmd: 'plugin:event|listen',
                args: {event: 'window://drag-drop', target: {kind: 'Window', label: 'main'}}});
            while (!window.__stress.stop) {
                await window.webkit.messageHandlers.bridge.postMessage({cmd: 'plugin:window|is_maximized', args: {label: 'main'}});
                window.__stress.calls++;
                await new Promise((r) => setTimeout(r, 2));
            }
            return {ticks: window.__stress.ticks, calls: window.__stress.calls, drops: window.__stress.drops.length};)");
    }
    ~Traffic() {
        m_stop = true;
        m_thread.join();
    }
    // The page's own count of what it received; the run ends when nothing got through.
    void stop() {
        auto stopped = start_script("window.__stress.stop = true; return null;");
        spin_until([&] { return stopped->done && m_page->done; }, "the page's traffic to stop");
        Json seen = Json::parse(m_page->json, nullptr, false);
        std::printf("page traffic: %s\n", m_page->json.c_str());
        if (!seen.is_object() || seen.value("ticks", 0) == 0 || seen.value("calls", 0) == 0)
            give_up("the page got no events or answers while dialogs ran: " + m_page->json + m_page->error);
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::unique_ptr<ScriptResult> m_page;
};

void set_up_host() {
    static qs::testing::TempDir home_dir("qs-dialog-stress");
    const char* home = home_dir.path().c_str();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        char* dir = g_build_filename(home, name, nullptr);
        g_mkdir_with_parents(dir, 0700);
        g_setenv(name, dir, TRUE);
        g_free(dir);
    }
    g_setenv("HOME", home, TRUE);
    // The file chooser keeps its settings through GSettings; there is no session bus here.
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    g_host = new DesktopHost;
    if (auto opened = open_desktop_host(*g_host); !opened.ok()) give_up(opened.error());
    bool loaded = false;
    g_signal_connect(view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer done) {
                         if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                     }),
                     &loaded);
    spin_until([&] { return loaded; }, "the page to load", 120);
    spin_until([] { return gtk_window_is_active(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view())))); },
               "the window to take the keyboard");
}

Files make_files() {
    static qs::testing::TempDir dir("qs-dialog-files");
    Files f;
    f.folder = dir.str();
    f.note = make_file(f.folder, "plan-notes.md", "# Plan\n");
    f.other = make_file(f.folder, "minutes.txt", "minutes\n");
    f.existing = make_file(f.folder, "existing-export.pdf", "%PDF-1.4\n");
    f.pair_folder = f.folder + "/both";
    g_mkdir(f.pair_folder.c_str(), 0700);
    f.pair_first = make_file(f.pair_folder, "agenda.md", "# Agenda\n");
    f.pair_second = make_file(f.pair_folder, "budget.txt", "budget\n");
    return f;
}

}  // namespace
}  // namespace qs

int main(int argc, char** argv) {
    using namespace qs;
    int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    if (rounds <= 0) {
        std::fprintf(stderr, "usage: %s [ROUNDS]\n", argv[0]);
        return 2;
    }
    g_log_set_writer_func(keep_warnings, nullptr, nullptr);
    set_up_host();
    Files files = make_files();
    {
        Traffic traffic;
        DropSource source({files.pair_first, files.pair_second});
        for (int round = 1; round <= rounds; ++round) {
            gint64 started = g_get_monotonic_time();
            message_round(round);
            folder_round(files);
            open_round(files);
            save_round(files, round);
            drop_round(source, files);
            std::printf("round %d of %d done in %.1f s, %zu warnings so far\n", round, rounds,
                        double(g_get_monotonic_time() - started) / G_USEC_PER_SEC, g_log_lines.size());
            std::fflush(stdout);
        }
        traffic.stop();
    }
    for (const auto& line : g_log_lines) std::printf("logged: %s\n", line.c_str());
    if (!g_log_lines.empty()) {
        std::printf("FAIL: %zu warnings or criticals in %d rounds\n", g_log_lines.size(), rounds);
        return 1;
    }
    std::printf("%d rounds clean\n", rounds);
    return 0;
}
