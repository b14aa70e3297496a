// Drives the real page of window "main" inside the desktop host: what the page gets through the
// bridge, from our scheme, from the page scripts, and where it may navigate. Needs an X display
// (CTest runs it under with_xvfb.py).
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib/app_builder.h"
#include "lib/setup_main_window.h"
#include "shell/assets/embedded_assets.h"
#include "shell/assets/page_origin.h"
#include "shell/calls/shell_events.h"
#include "shell/gtk/desktop_app.h"
#include "shell/gtk/gtk_native_edge.h"
#include "shell/gtk/platform_workarounds.h"
#include "shell/gtk/tests/page_call.h"
#include "shell/gtk/tests/x_input.h"
#include "support/json.h"
#include "testing/temp_dir.h"

namespace qs {
namespace {

using Host = DesktopHost;

Host* g_host = nullptr;
std::vector<std::string> g_criticals;  // what GLib, GDK and GTK logged as critical or worse

GLogWriterOutput keep_criticals(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL))
        for (gsize i = 0; i < count; ++i)
            if (std::string(fields[i].key) == "MESSAGE" && fields[i].value)
                g_criticals.emplace_back(static_cast<const char*>(fields[i].value));
    return g_log_writer_default(level, fields, count, nullptr);
}
std::string g_opened_file;  // where the stand-in system handler writes each address it is given

void write_file(const std::string& path, const std::string& text, int mode) {
    ASSERT_TRUE(g_file_set_contents(path.c_str(), text.c_str(), -1, nullptr)) << path;
    g_chmod(path.c_str(), mode);
}

// The system's handler for web, mail and telephone addresses, replaced by one that records them,
// so that nothing outside the test is launched.
void install_recording_url_handler(const std::string& home) {
    std::string data = g_getenv("XDG_DATA_HOME"), config = g_getenv("XDG_CONFIG_HOME");
    g_opened_file = home + "/opened.txt";
    std::string recorder = home + "/record-url";
    write_file(recorder, "#!/bin/sh\necho \"$1\" >> '" + g_opened_file + "'\n", 0755);
    g_mkdir_with_parents((data + "/applications").c_str(), 0700);
    std::string schemes = "x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;";
    write_file(data + "/applications/qs-record-url.desktop",
               "[Desktop Entry]\nType=Application\nName=Record URL\nNoDisplay=true\nExec=" + recorder +
                   " %u\nMimeType=" + schemes + "\n",
               0644);
    std::string defaults = "[Default Applications]\n";
    for (const char* s : {"http", "https", "mailto", "tel"})
        defaults += std::string("x-scheme-handler/") + s + "=qs-record-url.desktop\n";
    write_file(config + "/mimeapps.list", defaults, 0644);
}

std::string opened_addresses() {
    char* text = nullptr;
    if (!g_file_get_contents(g_opened_file.c_str(), &text, nullptr, nullptr)) return {};
    std::string out(text);
    g_free(text);
    return out;
}

// Turns the loop until `done` holds. A page or dialog that never answers ends the run with a
// message rather than leaving it to the test runner's time-out.
void spin_until(const bool& done, const char* what) {
    gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!done) {
        if (g_get_monotonic_time() > deadline) {
            std::fprintf(stderr, "no answer within 60 s: %s\n", what);
            std::fflush(stdout);
            std::_Exit(1);
        }
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
}

struct LoadOutcome {
    bool done = false;
    bool finished = false;
    std::string failure;
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* outcome = static_cast<LoadOutcome*>(data);
    if (event == WEBKIT_LOAD_FINISHED) {
        outcome->finished = outcome->failure.empty();
        outcome->done = true;
    }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer data) {
    static_cast<LoadOutcome*>(data)->failure = error->message;
    return FALSE;
}

// Waits for the current load of the view to end, started by `start`.
template <class Start>
LoadOutcome load(WebKitWebView* view, Start start) {
    LoadOutcome outcome;
    gulong changed = g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &outcome);
    gulong failed = g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), &outcome);
    start();
    spin_until(outcome.done, "page load");
    g_signal_handler_disconnect(view, changed);
    g_signal_handler_disconnect(view, failed);
    return outcome;
}

WebKitWebView* view() { return g_host->app->main_view(); }

// Key order of objects coming back from the page is the engine's; compare without it.
using PageValue = nlohmann::json;

// Runs `body` as an async function in the page and returns its result as parsed JSON.
PageValue in_page(const std::string& body) {
    ScriptResult result;
    webkit_web_view_call_async_javascript_function(view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_script_done, &result);
    spin_until(result.done, body.c_str());
    EXPECT_EQ(result.error, "") << body;
    return PageValue::parse(result.json, nullptr, false);
}

PageValue post(const std::string& message_js) {
    return in_page("return await window.webkit.messageHandlers.bridge.postMessage(" + message_js + ");");
}

GtkWindow* main_window() { return GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view()))); }

// Turns the loop until `done` holds or `seconds` have passed; false on the time-out.
template <class Done>
bool spin_for(Done done, double seconds = 15) {
    gint64 deadline = g_get_monotonic_time() + gint64(seconds * G_USEC_PER_SEC);
    while (!done()) {
        if (g_get_monotonic_time() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10000);
    }
    return true;
}

bool tooltip_shown() {
    bool shown = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (std::string(G_OBJECT_TYPE_NAME(w->data)) == "GtkTooltipWindow" &&
            gtk_widget_get_mapped(GTK_WIDGET(w->data)))
            shown = true;
    g_list_free(windows);
    return shown;
}

// Presses the buttons of the message dialogs the page opens, one response per dialog in the
// order they appear, and keeps what each dialog showed.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::vector<int> responses, std::string screenshot = {})
        : m_responses(std::move(responses)), m_screenshot(std::move(screenshot)) {
        m_source = g_timeout_add(50, poll, this);
    }
    ~DialogAnswerer() { g_source_remove(m_source); }

    const std::vector<std::string>& texts() const { return m_texts; }
    const std::vector<std::string>& titles() const { return m_titles; }
    // How wide each dialog was drawn, and how wide its title is in the dialog's font.
    const std::vector<std::pair<int, int>>& widths() const { return m_widths; }
    // Whether a tooltip was drawn while each dialog was up.
    const std::vector<bool>& tooltips() const { return m_tooltips; }
    // The label of each button pressed, as the dialog drew it (empty for a close without one).
    const std::vector<std::string>& pressed() const { return m_pressed; }

private:
    static gboolean poll(gpointer data) {
        auto* self = static_cast<DialogAnswerer*>(data);
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) {
            GtkWidget* widget = GTK_WIDGET(w->data);
            if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_mapped(widget)) continue;
            if (self->m_texts.size() >= self->m_responses.size()) continue;
            // Give a new dialog a moment to draw itself before it is pictured and answered.
            if (++self->m_seen[widget] < 6) continue;
            gchar* text = nullptr;
            g_object_get(widget, "text", &text, nullptr);
            self->m_texts.emplace_back(text ? text : "");
            g_free(text);
            self->m_titles.emplace_back(gtk_window_get_title(GTK_WINDOW(widget)));
            PangoLayout* layout = gtk_widget_create_pango_layout(widget, self->m_titles.back().c_str());
            int title_width = 0;
            pango_layout_get_pixel_size(layout, &title_width, nullptr);
            g_object_unref(layout);
            self->m_widths.emplace_back(gtk_widget_get_allocated_width(widget), title_width);
            self->m_tooltips.push_back(tooltip_shown());
            if (self->m_texts.size() == 1 && !self->m_screenshot.empty()) self->save_picture(widget);
            int response = self->m_responses[self->m_texts.size() - 1];
            GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(widget), response);
            const char* label = button && GTK_IS_BUTTON(button) ? gtk_button_get_label(GTK_BUTTON(button)) : nullptr;
            self->m_pressed.emplace_back(label ? label : "");
            gtk_dialog_response(GTK_DIALOG(widget), response);
        }
        g_list_free(windows);
        return G_SOURCE_CONTINUE;
    }

    void save_picture(GtkWidget* widget) {
        GdkWindow* window = gtk_widget_get_window(widget);
        GdkPixbuf* picture =
            gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(gdk_pixbuf_save(picture, m_screenshot.c_str(), "png", nullptr, nullptr)) << m_screenshot;
        g_object_unref(picture);
        std::printf("message dialog pictured in %s\n", m_screenshot.c_str());
    }

    std::vector<int> m_responses;
    std::string m_screenshot;
    std::vector<std::string> m_texts, m_titles, m_pressed;
    std::vector<std::pair<int, int>> m_widths;
    std::vector<bool> m_tooltips;
    std::map<GtkWidget*, int> m_seen;
    guint m_source;
};

// Answers the next file chooser the page opens: picks `path` (an empty path cancels) and keeps
// the chooser's title. The chooser loads a folder asynchronously and turns an answer down until
// the name it holds resolves, so the pick is pressed again on each turn until the chooser closes.
class ChooserAnswerer {
public:
    // `replace` answers the question a save chooser asks when the name is taken: GTK asks it in a
    // loop of its own inside the chooser's Save, where this object's own poll cannot run again,
    // so the question has a timer of its own. A refusal then cancels the chooser.
    explicit ChooserAnswerer(std::string path, int replace = GTK_RESPONSE_NONE)
        : m_path(std::move(path)), m_replace(replace) {
        m_source = g_timeout_add(50, poll, this);
        m_question_source = g_timeout_add(50, poll_question, this);
    }
    ~ChooserAnswerer() {
        g_source_remove(m_source);
        g_source_remove(m_question_source);
        if (m_chooser) g_object_remove_weak_pointer(G_OBJECT(m_chooser), reinterpret_cast<gpointer*>(&m_chooser));
    }
    const std::string& title() const { return m_title; }
    // The texts of the replace questions that were asked.
    const std::vector<std::string>& questions() const { return m_questions; }

private:
    static gboolean poll(gpointer data) {
        auto* self = static_cast<ChooserAnswerer*>(data);
        if (!self->m_chooser && !self->m_found) self->find();
        if (!self->m_chooser) return G_SOURCE_CONTINUE;
        // GTK's path bar loads its buttons' icons asynchronously and aborts the process when a
        // folder change or a close overtakes those loads on a slow machine, so the chooser is
        // left to settle before it is driven.
        if (self->m_settle_ticks > 0) {
            --self->m_settle_ticks;
            return G_SOURCE_CONTINUE;
        }
        if (!self->m_path.empty() && !self->m_path_set) {
            self->drive();
            return G_SOURCE_CONTINUE;
        }
        GtkWidget* widget = self->m_chooser;
        if (self->m_path.empty()) {
            gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
            return G_SOURCE_CONTINUE;
        }
        // Save is pressed once: under a taken name GTK looks the file up asynchronously and asks
        // its question after that, so pressing again would stack one question per press.
        if (self->m_saved) return G_SOURCE_CONTINUE;
        gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(widget));
        bool ready = chosen && self->m_path == chosen;
        g_free(chosen);
        if (ready) {
            self->m_saved = true;
            gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
        }
        return G_SOURCE_CONTINUE;
    }

    static gboolean poll_question(gpointer data) {
        auto* self = static_cast<ChooserAnswerer*>(data);
        if (!self->m_chooser) return G_SOURCE_CONTINUE;
        GtkWidget* question = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next)
            if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)) &&
                gtk_window_get_transient_for(GTK_WINDOW(w->data)) == GTK_WINDOW(self->m_chooser))
                question = GTK_WIDGET(w->data);
        g_list_free(windows);
        if (!question) {
            self->m_question_ticks = 0;
            return G_SOURCE_CONTINUE;
        }
        if (self->m_question_ticks++ == 0) {
            gchar* text = nullptr;
            g_object_get(question, "text", &text, nullptr);
            self->m_questions.emplace_back(text ? text : "");
            g_free(text);
        }
        // Unanswered, the question holds the test until its time runs out.
        if (self->m_replace == GTK_RESPONSE_NONE || self->m_question_ticks < kSettleTicks) return G_SOURCE_CONTINUE;
        if (self->m_replace != GTK_RESPONSE_ACCEPT) {
            self->m_path.clear();
            self->m_saved = false;
        }
        gtk_dialog_response(GTK_DIALOG(question), self->m_replace);
        return G_SOURCE_CONTINUE;
    }

    void find() {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) {
            GtkWidget* widget = GTK_WIDGET(w->data);
            if (!GTK_IS_FILE_CHOOSER_DIALOG(widget) || !gtk_widget_get_mapped(widget)) continue;
            m_title = gtk_window_get_title(GTK_WINDOW(widget));
            m_found = true;
            m_chooser = widget;
            g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&m_chooser));
            m_settle_ticks = kSettleTicks;
            break;
        }
        g_list_free(windows);
    }

    void drive() {
        gchar* folder = g_path_get_dirname(m_path.c_str());
        gchar* name = g_path_get_basename(m_path.c_str());
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(m_chooser), folder);
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(m_chooser), name);
        g_free(folder);
        g_free(name);
        // The new folder's path bar loads too before Save is pressed.
        m_settle_ticks = kSettleTicks;
        m_path_set = true;
    }

    std::string m_path;
    int m_replace;
    std::string m_title;
    std::vector<std::string> m_questions;
    int m_question_ticks = 0;
    guint m_question_source;
    static constexpr int kSettleTicks = 10;  // of the 50 ms poll
    bool m_found = false;
    bool m_path_set = false;
    bool m_saved = false;
    int m_settle_ticks = 0;
    GtkWidget* m_chooser = nullptr;  // cleared when the chooser is destroyed
    guint m_source;
};

std::string test_output(const std::string& name) {
    const char* dir = g_getenv("QS_TEST_OUTPUT");
    std::string folder = dir && *dir ? dir : ".";
    g_mkdir_with_parents(folder.c_str(), 0755);
    return folder + "/" + name;
}

class DesktopPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static qs::testing::TempDir home_dir("qs-page-check");
        const char* home = home_dir.path().c_str();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
            char* dir = g_build_filename(home, name, nullptr);
            g_mkdir_with_parents(dir, 0700);
            g_setenv(name, dir, TRUE);
            g_free(dir);
        }
        install_recording_url_handler(home);
        // The file chooser keeps its settings through GSettings; without a session bus here,
        // dconf would fail on every change.
        g_setenv("GSETTINGS_BACKEND", "memory", TRUE);

        g_host = new Host;
        auto opened = open_desktop_host(*g_host);
        ASSERT_TRUE(opened.ok()) << opened.error();
        ASSERT_TRUE(load(view(), [] {}).finished);
    }
};

TEST_F(DesktopPage, EveryCallThroughTheBridgeResolvesOnceWithStatusAndValue) {
    struct Case {
        const char* message;
        const char* reply;
    } cases[] = {
        {R"({cmd: 'list_vault_entries', args: {}})",
         R"({"status":"error","value":"invalid args `vaultRoot` for command `list_vault_entries`: command )"
         R"(list_vault_entries missing required key vaultRoot"})"},
        {R"({cmd: 'set_vault_markdown_searchable', args: {vaultRoot: '/v', relativePath: 'a.md', searchable: 1}})",
         R"({"status":"error","value":"invalid args `searchable` for command `set_vault_markdown_searchable`: )"
         R"(invalid type: integer `1`, expected a boolean"})"},
        // Answered from a task thread and carried back to the main loop.
        {R"({cmd: 'extract_pdf_plain_text_from_path', args: {}})",
         R"({"status":"error","value":"invalid args `absolutePath` for command `extract_pdf_plain_text_from_path`: )"
         R"(command extract_pdf_plain_text_from_path missing required key absolutePath"})"},
        {R"({cmd: 'List_vault_entries', args: {}})",
         R"({"status":"error","value":"Command List_vault_entries not found"})"},
        {R"({cmd: 'plugin:fs|open', args: {path: '/etc/passwd'}})",
         R"({"status":"error","value":"Command plugin:fs|open not allowed by ACL"})"},
        {R"({cmd: 'plugin:fs|read_file', args: {path: '/etc/passwd'}})",
         R"({"status":"error","value":"Command plugin:fs|read_file is not supported by this shell."})"},
        {R"({cmd: 'plugin:app|version', args: {}})", R"({"status":"ok","value":"0.1.6"})"},
        {R"('just text')", R"({"status":"error","value":"The bridge message is not an object with cmd and args."})"},
        {R"({args: {}})", R"({"status":"error","value":"The bridge message has no command name."})"},
    };
    for (const auto& c : cases) EXPECT_EQ(post(c.message), PageValue::parse(c.reply)) << c.message;

    // Several calls in flight at once each get their own answer.
    PageValue both = in_page(R"(
        const b = window.webkit.messageHandlers.bridge;
        const [x, y] = await Promise.all([b.postMessage({cmd: 'nope_x', args: {}}),
                                          b.postMessage({cmd: 'extract_pdf_plain_text_from_path', args: null})]);
        return [x.value, y.status];)");
    EXPECT_EQ(both, PageValue::parse(R"(["Command nope_x not found","error"])"));
}

TEST_F(DesktopPage, OurSchemeServesTheAssetsWithTypesAndThePolicyOnPagesOnly) {
    PageValue served = in_page(R"(
        const head = async (path) => {
          const r = await fetch(path);
          return [r.status, r.headers.get('content-type'), r.headers.get('content-security-policy') !== null];
        };
        // The entry script is imported from the document's load (a small inline loader).
        const loader = [...document.scripts].map((s) => s.textContent).find((t) => t.includes('import('));
        const script = new URL(JSON.parse(/import\((".*?")\)/.exec(loader)[1]), location.href).pathname;
        const policy = (await fetch('/')).headers.get('content-security-policy');
        return {
          secure: window.isSecureContext,
          origin: location.origin,
          root: await head('/'),
          missing: await head('/no/such/page'),
          script: await head(script),
          logo: await head('/quillstack-logo.webp'),
          scriptSrc: policy.split('; ').find((d) => d.startsWith('script-src ')).split(' ').slice(0, 2),
          styleSrc: policy.split('; ').find((d) => d.startsWith('style-src ')),
          nonce: policy.includes("'nonce-"),
        };)");
    EXPECT_EQ(served["secure"], true);
    EXPECT_EQ(served["root"], PageValue::parse(R"([200,"text/html",true])"));
    EXPECT_EQ(served["missing"], PageValue::parse(R"([200,"text/html",true])"));
    EXPECT_EQ(served["script"], PageValue::parse(R"([200,"text/javascript",false])"));
    EXPECT_EQ(served["logo"], PageValue::parse(R"([200,"image/webp",false])"));
    EXPECT_EQ(served["scriptSrc"][0], "script-src");
    EXPECT_EQ(served["scriptSrc"][1], "'self'");
    EXPECT_EQ(served["styleSrc"], "style-src 'self' 'unsafe-inline'");
    EXPECT_EQ(served["nonce"], false);
}

TEST_F(DesktopPage, AlertReturnsAtOnceAndConfirmReturnsAPromise) {
    // The alert's OK, then the confirmation's OK; the second confirmation is closed without a button.
    DialogAnswerer answers({GTK_RESPONSE_OK, GTK_RESPONSE_OK, GTK_RESPONSE_DELETE_EVENT},
                           test_output("desktop-message-dialog.png"));
    PageValue dialogs = in_page(R"(
        const alerted = window.alert('saved');
        const asked = window.confirm('Delete the note?');
        const first = await asked;
        const second = await window.confirm('Delete it anyway?');
        return [alerted === undefined, asked instanceof Promise, first, second];)");
    EXPECT_EQ(dialogs, PageValue::parse(R"([true,true,true,false])"));
    EXPECT_EQ(answers.texts(), (std::vector<std::string>{"saved", "Delete the note?", "Delete it anyway?"}));
}

TEST_F(DesktopPage, TheQuitQuestionIsANativeYesNoDialogAnsweredByItsButtonLabel) {
    const char* ask = R"({cmd: 'plugin:dialog|message', args: {message: 'Quit Quillstack?', title: 'Exit application',
                          kind: 'warning', buttons: 'YesNo'}})";
    DialogAnswerer answers({GTK_RESPONSE_YES, GTK_RESPONSE_NO, GTK_RESPONSE_DELETE_EVENT},
                           test_output("desktop-quit-dialog.png"));
    for (const char* expected : {"Yes", "No", "No"})
        EXPECT_EQ(post(ask), PageValue::parse(std::string(R"({"status":"ok","value":")") + expected + "\"}"));
    EXPECT_EQ(answers.titles(), (std::vector<std::string>(3, "Exit application")));
    // Wide enough for the question and for its title beside the frame's buttons.
    for (auto [width, title] : answers.widths()) {
        EXPECT_GE(width, 400);
        EXPECT_GE(width, title + 120);
    }
}

TEST_F(DesktopPage, ACustomLabelDialogAnswersThePressedLabelAndTheLastWhenClosed) {
    const char* ask = R"({cmd: 'plugin:dialog|message', args: {message: 'Import 2 Markdown file(s)?',
                          title: 'Bulk Markdown import', buttons: {custom: ['Import', 'Cancel']}}})";
    DialogAnswerer answers({0, 1, GTK_RESPONSE_DELETE_EVENT}, test_output("desktop-custom-dialog.png"));
    for (const char* expected : {"Import", "Cancel", "Cancel"})
        EXPECT_EQ(post(ask), PageValue::parse(std::string(R"({"status":"ok","value":")") + expected + "\"}"));
    EXPECT_EQ(answers.pressed(), (std::vector<std::string>{"_Import", "_Cancel", ""}));
    EXPECT_EQ(answers.titles(), (std::vector<std::string>(3, "Bulk Markdown import")));
}

TEST_F(DesktopPage, TheSaveChoosersPathIsWrittenByteExactAndNoOtherPath) {
    qs::testing::TempDir dir("qs-page-save");
    std::string picked = dir.str() + "/Q1- plan-draft-.pdf";
    const char* save = R"({cmd: 'plugin:dialog|save', args: {options: {title: 'Save exported PDF',
        defaultPath: 'Q1- plan-draft-.pdf', filters: [{name: 'PDF', extensions: ['pdf']}]}}})";
    {
        ChooserAnswerer cancel("");
        EXPECT_EQ(post(save), PageValue::parse(R"({"status":"ok","value":null})"));
        EXPECT_EQ(cancel.title(), "Save exported PDF");
    }
    {
        ChooserAnswerer pick(picked);
        EXPECT_EQ(post(save), PageValue::parse(R"({"status":"ok","value":)" + json_text(Json(picked)) + "}"));
    }
    PageValue written = post("{cmd: 'plugin:fs|write_file', args: {path: " + json_text(Json(picked)) +
                             ", data: [37, 80, 68, 70, 0, 255, 10]}}");
    EXPECT_EQ(written, PageValue::parse(R"({"status":"ok","value":null})"));
    gchar* bytes = nullptr;
    gsize size = 0;
    ASSERT_TRUE(g_file_get_contents(picked.c_str(), &bytes, &size, nullptr));
    EXPECT_EQ(std::string(bytes, size), std::string("%PDF\0\xff\n", 7));
    g_free(bytes);
    std::string other = dir.str() + "/other.pdf";
    PageValue refused = post("{cmd: 'plugin:fs|write_file', args: {path: " + json_text(Json(other)) + ", data: [1]}}");
    EXPECT_EQ(refused["status"], "error");
    EXPECT_FALSE(g_file_test(other.c_str(), G_FILE_TEST_EXISTS));
}

// A name that is taken: the save chooser asks before it replaces the file, Replace gives the page
// the path, and Cancel goes back to the chooser, whose own Cancel then gives nothing.
TEST_F(DesktopPage, ASaveUnderATakenNameAsksToReplaceAndAnswersAsTheQuestionWas) {
    qs::testing::TempDir dir("qs-page-replace");
    std::string existing = dir.str() + "/prompt-templates.json";
    ASSERT_TRUE(g_file_set_contents(existing.c_str(), "[]\n", -1, nullptr));
    const char* save = R"({cmd: 'plugin:dialog|save', args: {options: {title: 'Export prompt templates',
        defaultPath: 'prompt-templates.json', filters: [{name: 'JSON', extensions: ['json']}]}}})";
    struct Case {
        const char* how;
        int answer;
        std::string wanted;
    } cases[] = {
        {"Replace", GTK_RESPONSE_ACCEPT, json_text(Json(existing))},
        {"Cancel", GTK_RESPONSE_CANCEL, "null"},
    };
    for (const Case& c : cases) {
        std::size_t before = g_criticals.size();
        {
            ChooserAnswerer pick(existing, c.answer);
            EXPECT_EQ(post(save), PageValue::parse(R"({"status":"ok","value":)" + c.wanted + "}")) << c.how;
            ASSERT_EQ(pick.questions().size(), 1u) << c.how;
            EXPECT_NE(pick.questions()[0].find("“prompt-templates.json” already exists"), std::string::npos)
                << pick.questions()[0];
        }
        spin_for([] { return false; }, 1.0);  // what the chooser still has queued after the close
        EXPECT_EQ(std::vector<std::string>(g_criticals.begin() + before, g_criticals.end()), std::vector<std::string>{})
            << c.how;
    }
}

// Answered as a person does, through the X server: the path typed into the location field
// (Control+L) and taken with Return, or the chooser closed by Escape. Nothing GTK logs as
// critical may come of it, and the page gets the path or nothing.
TEST_F(DesktopPage, AChooserAnsweredFromTheKeyboardClosesWithoutACritical) {
    qs::testing::TempDir dir("qs-page-keys");
    std::string note = dir.str() + "/plan-notes.md";
    ASSERT_TRUE(g_file_set_contents(note.c_str(), "# Plan\n", -1, nullptr));
    const std::string open = R"({cmd: 'plugin:dialog|open', args: {options: {title: 'Choose a note file to import',
        filters: [{name: 'Notes', extensions: ['md', 'txt', 'pdf']}]}}})";
    struct Case {
        const char* how;
        bool typed;
        std::string wanted;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 3; ++i) cases.push_back({"typed and Return", true, json_text(Json(note))});
    cases.push_back({"Escape", false, "null"});
    for (const Case& c : cases) {
        std::size_t before = g_criticals.size();
        ScriptResult reply;
        webkit_web_view_call_async_javascript_function(
            view(), ("return await window.webkit.messageHandlers.bridge.postMessage(" + open + ");").c_str(), -1,
            nullptr, nullptr, nullptr, nullptr, on_script_done, &reply);
        GtkWidget* chooser = nullptr;
        ASSERT_TRUE(spin_for([&] {
            GList* windows = gtk_window_list_toplevels();
            for (GList* w = windows; w; w = w->next)
                if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)) &&
                    gtk_window_is_active(GTK_WINDOW(w->data)))
                    chooser = GTK_WIDGET(w->data);
            g_list_free(windows);
            return chooser != nullptr;
        })) << c.how;
        spin_for([] { return false; }, 0.5);  // its folder and path bar load first
        if (c.typed) {
            press_key("l", "Control_L");
            ASSERT_TRUE(spin_for([&] {
                GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(chooser));
                return focus && GTK_IS_ENTRY(focus) && gtk_widget_get_mapped(focus);
            })) << "the location field did not show";
            spin_for([] { return false; }, 0.2);
            type_text(note);
            spin_for([] { return false; }, 0.5);
            press_key("Return");
        } else {
            press_key("Escape");
        }
        spin_until(reply.done, c.how);
        spin_for([] { return false; }, 1.0);  // what the chooser still has queued after the close
        EXPECT_EQ(PageValue::parse(reply.json), PageValue::parse(R"({"status":"ok","value":)" + c.wanted + "}"))
            << c.how;
        EXPECT_EQ(std::vector<std::string>(g_criticals.begin() + before, g_criticals.end()), std::vector<std::string>{})
            << c.how;
    }
}

// A dialog can go without a response: a message dialog with its parent window, any dialog when
// something destroys it. The caller still gets its one answer, as for a close without a choice.
TEST_F(DesktopPage, ADialogDestroyedWithoutAResponseStillAnswersOnce) {
    struct Case {
        const char* what;
        bool window_goes;  // else the dialog itself is destroyed
        std::function<void(GtkNativeEdge&, std::function<void(std::string)>)> show;
    };
    auto text = [](const auto& r) -> std::string {
        if (!r.ok()) return "error";
        return r.value() ? "chosen" : "none";
    };
    std::vector<Case> cases = {
        {"message with its window", true,
         [&](GtkNativeEdge& e, auto done) {
             e.show_message(MessageDialog{"Discard the edits?", "", MessageKind::Warning, ButtonSet::OkCancel, {}},
                            [=](auto r) { done(text(r)); });
         }},
        {"custom labels with its window", true,
         [&](GtkNativeEdge& e, auto done) {
             e.show_message(MessageDialog{"Import?", "", MessageKind::Info, ButtonSet::Ok, {"Import", "Cancel"}},
                            [=](auto r) { done(text(r)); });
         }},
        {"message destroyed", false,
         [&](GtkNativeEdge& e, auto done) {
             e.show_message(MessageDialog{"Saved.", "", MessageKind::Info, ButtonSet::Ok, {}},
                            [=](auto r) { done(text(r)); });
         }},
        {"open destroyed", false,
         [&](GtkNativeEdge& e, auto done) {
             e.show_open(OpenDialog{"Open", "", {}, false, false}, [=](auto r) { done(text(r)); });
         }},
        {"save destroyed", false,
         [&](GtkNativeEdge& e, auto done) {
             e.show_save(SaveDialog{"Save", "Plan.pdf", {}, true}, [=](auto r) { done(text(r)); });
         }},
    };
    for (const Case& c : cases) {
        // A window of its own, so the page's window stays.
        GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        GtkWidget* other_view = webkit_web_view_new();
        gtk_container_add(GTK_CONTAINER(window), other_view);
        gtk_widget_show_all(GTK_WIDGET(window));
        auto edge =
            std::make_unique<GtkNativeEdge>(window, WEBKIT_WEB_VIEW(other_view), "Quillstack", g_host->app->shell());
        std::vector<std::string> answers;
        c.show(*edge, [&answers](std::string a) { answers.push_back(std::move(a)); });
        GtkWidget* dialog = nullptr;
        ASSERT_TRUE(spin_for([&] {
            GList* windows = gtk_window_list_toplevels();
            for (GList* w = windows; w; w = w->next)
                if (GTK_IS_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)) &&
                    gtk_window_get_transient_for(GTK_WINDOW(w->data)) == window)
                    dialog = GTK_WIDGET(w->data);
            g_list_free(windows);
            return dialog != nullptr;
        })) << c.what;
        spin_for([] { return false; }, 0.3);
        if (c.window_goes) {
            gtk_widget_destroy(GTK_WIDGET(window));
        } else {
            gtk_widget_destroy(dialog);
            gtk_widget_destroy(GTK_WIDGET(window));
        }
        spin_for([] { return false; }, 0.3);
        edge.reset();
        EXPECT_EQ(answers, std::vector<std::string>{"none"}) << c.what;
    }
}

TEST_F(DesktopPage, TheWindowIsMaximisedRestoredAndMinimisedThroughThePluginCommands) {
    GtkWindow* window = main_window();
    in_page(R"(window.__seen = []; window.__quillstackEvent = (event, id, payload) => window.__seen.push(event);
               return await window.webkit.messageHandlers.bridge.postMessage(
                   {cmd: 'plugin:event|listen', args: {event: 'window://resized'}});)");
    auto is_maximized = [] { return post("{cmd: 'plugin:window|is_maximized', args: {label: 'main'}}")["value"]; };
    EXPECT_EQ(is_maximized(), false);

    EXPECT_EQ(post("{cmd: 'plugin:window|maximize', args: {label: 'main'}}")["status"], "ok");
    ASSERT_TRUE(spin_for([&] { return gtk_window_is_maximized(window); })) << "no window manager maximised it";
    EXPECT_EQ(is_maximized(), true);
    EXPECT_TRUE(spin_for([] { return in_page("return window.__seen.includes('window://resized');") == true; }));

    EXPECT_EQ(post("{cmd: 'plugin:window|toggle_maximize', args: {label: 'main'}}")["status"], "ok");
    ASSERT_TRUE(spin_for([&] { return !gtk_window_is_maximized(window); }));
    EXPECT_EQ(is_maximized(), false);

    EXPECT_EQ(post("{cmd: 'plugin:window|minimize', args: {label: 'main'}}")["status"], "ok");
    auto iconified = [&] {
        return (gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window))) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    };
    EXPECT_TRUE(spin_for(iconified));
    gtk_window_deiconify(window);
    EXPECT_TRUE(spin_for([&] { return !iconified(); }));
    EXPECT_EQ(post("{cmd: 'plugin:window|scale_factor', args: {}}")["value"], 1.0);
    EXPECT_EQ(post("{cmd: 'plugin:window|set_title', args: {title: 'x'}}")["value"],
              "Command plugin:window|set_title not allowed by ACL");
}

// A click as the user makes it: press and release of a pointer button at a point of the view,
// which the page sees as a trusted event.
void click_view_at(double x, double y, guint button, guint state) {
    GtkWidget* widget = GTK_WIDGET(view());
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
    GdkEvent* motion = gdk_event_new(GDK_MOTION_NOTIFY);
    motion->motion.window = GDK_WINDOW(g_object_ref(window));
    motion->motion.time = GDK_CURRENT_TIME;
    motion->motion.x = x;
    motion->motion.y = y;
    motion->motion.state = state;
    gdk_event_set_device(motion, pointer);
    gtk_widget_event(widget, motion);
    gdk_event_free(motion);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.button = button;
        event->button.state = state | (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK << (button - 1) : 0);
        gdk_event_set_device(event, pointer);
        gtk_widget_event(widget, event);
        gdk_event_free(event);
    }
}

// Puts a link into a shadow root at the top left of the page and a probe after the page
// script's listener that notes whether the click was taken and keeps the view where it is. The
// front end's own document-level link policy sees only the shadow host as the target and leaves
// the click to the page script under test, which finds the link through the event's composed path.
PageValue place_link(const char* href, const char* target) {
    return in_page(std::string("const host = document.createElement('div'); host.id = 'link-host';"
                               "host.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647;background:#fff';"
                               "const root = host.attachShadow({mode: 'open'});"
                               "const a = document.createElement('a');") +
                   "a.href = " + json_text(Json(href)) + "; a.target = " + json_text(Json(target)) +
                   "; a.style.cssText = 'display:block;width:200px;height:40px';"
                   "const inner = document.createElement('span'); inner.textContent = 'link'; a.appendChild(inner);"
                   "root.appendChild(a); document.body.appendChild(host);"
                   "window.__taken = undefined;"
                   "window.__probe = (e) => { window.__taken = e.defaultPrevented; e.preventDefault(); };"
                   "window.addEventListener('click', window.__probe);"
                   "window.__inner = inner;"
                   "const r = inner.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];");
}

// Whether the click reached the page and was taken; a click the page never saw counts as not taken.
bool link_taken() {
    bool seen = spin_for([] { return in_page("return window.__taken !== undefined;") == true; }, 5);
    bool taken = seen && in_page("return window.__taken;") == true;
    in_page(
        "window.removeEventListener('click', window.__probe); document.getElementById('link-host').remove(); return null;");
    return taken;
}

std::multiset<std::string> lines_of(const std::string& text) {
    std::multiset<std::string> out;
    for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        out.insert(text.substr(at, nl - at));
    return out;
}

TEST_F(DesktopPage, LinkClicksGoToTheOpenerOnlyForBlankTargetsOrCtrlShiftAndAllowedSchemes) {
    struct Case {
        const char* href;
        const char* target;
        guint state;  // modifier keys held
        bool taken;   // the page script prevented the default action
    } clicks[] = {
        {"https://example.invalid/a", "_blank", 0, true},
        {"http://example.invalid/a", "_blank", 0, true},
        {"mailto:someone@example.invalid", "_blank", 0, true},
        {"tel:+15550100", "_blank", 0, true},
        {"https://example.invalid/ctrl", "", GDK_CONTROL_MASK, true},
        {"https://example.invalid/shift", "", GDK_SHIFT_MASK, true},
        {"https://example.invalid/alt", "_blank", GDK_MOD1_MASK, false},
        {"file:///etc/passwd", "_blank", 0, false},
        {"https://example.invalid/plain", "", 0, false},
        {"https://example.invalid/self", "_self", 0, false},
        {"#here", "_blank", 0, false},
    };
    for (const auto& c : clicks) {
        PageValue at = place_link(c.href, c.target);
        ASSERT_TRUE(at.is_array()) << c.href;
        click_view_at(at[0].get<double>(), at[1].get<double>(), 1, c.state);
        EXPECT_EQ(link_taken(), c.taken) << c.href << " " << c.target << " " << c.state;
    }

    // Clicks that a script dispatches are never the user's: none of them leaves the program.
    const char* scripted[] = {"{button: 0}", "{button: 0, ctrlKey: true}", "{button: 1}", "{button: 0, metaKey: true}"};
    for (const char* init : scripted) {
        place_link("https://example.invalid/scripted", "_blank");
        in_page(std::string("window.__inner.dispatchEvent(new MouseEvent('click', Object.assign({bubbles: true, "
                            "cancelable: true, composed: true}, ") +
                init + "))); return null;");
        EXPECT_FALSE(link_taken()) << init;
    }

    // Each link taken reached the system's handler through the opener, and nothing else did. The
    // handlers run side by side, so their lines may come in any order.
    std::multiset<std::string> expected;
    for (const auto& c : clicks)
        if (c.taken) expected.insert(c.href);
    EXPECT_TRUE(spin_for([&] { return lines_of(opened_addresses()).size() >= expected.size(); }));
    spin_for([] { return false; }, 1);
    EXPECT_EQ(lines_of(opened_addresses()), expected);
    g_unlink(g_opened_file.c_str());
}

// Foreign script in a frame, even a sandboxed one showing an inline document, must not reach the
// bridge: neither the page's stand-in (a frame has none) nor the relay of the top document.
TEST_F(DesktopPage, OnlyTheTopDocumentReachesTheBridge) {
    qs::testing::TempDir vault_dir("qs-page-frame");
    const std::string vault = vault_dir.str();
    // A script in every frame, as foreign script that got into one would run.
    std::string probe = "const vault = " + json_text(Json(vault)) + ";" + R"JS(
      if (window !== window.top) {
        const write = (name) => ({cmd: 'write_vault_markdown_file',
                                  args: {vaultRoot: vault, relativePath: name, content: 'framed'}});
        const bridge = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bridge;
        const direct = bridge
          ? bridge.postMessage(write('direct.md')).then((r) => 'answered ' + JSON.stringify(r), (e) => 'refused ' + e)
          : Promise.resolve('no bridge');
        const channel = new MessageChannel();
        const relayed = new Promise((resolve) => {
          channel.port1.onmessage = ({data}) => resolve('relayed ' + JSON.stringify(data));
          setTimeout(() => resolve('no relay'), 1500);
        });
        try { window.top.postMessage({quillstackBridgePort: true}, '*', [channel.port2]); } catch (e) {}
        channel.port1.postMessage({id: 1, message: write('relayed.md')});
        Promise.all([direct, relayed]).then((results) => window.top.postMessage({framed: results}, '*'));
      })JS";
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view());
    WebKitUserScript* script = webkit_user_script_new(probe.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    for (const char* sandbox : {"allow-scripts", "allow-scripts allow-same-origin"}) {
        PageValue framed = in_page(std::string(R"JS(
            const frame = document.createElement('iframe');
            frame.sandbox = )JS") + json_text(Json(sandbox)) +
                                   R"JS(;
            frame.srcdoc = '<p>framed</p>';
            const got = new Promise((resolve) => {
              const seen = (e) => { if (e.data && e.data.framed) { window.removeEventListener('message', seen); resolve(e.data.framed); } };
              window.addEventListener('message', seen);
              setTimeout(() => resolve('the frame never reported'), 10000);
            });
            document.body.appendChild(frame);
            const result = await got;
            frame.remove();
            return result;)JS");
        EXPECT_EQ(framed, PageValue::parse(R"(["no bridge","no relay"])")) << sandbox;
    }
    webkit_user_content_manager_remove_script(content, script);
    webkit_user_script_unref(script);
    for (const char* name : {"direct.md", "relayed.md"}) {
        std::string path = vault + "/" + name;
        EXPECT_FALSE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) << name;
    }
    // The top document still has its bridge.
    EXPECT_EQ(post("{cmd: 'nope', args: {}}"),
              PageValue::parse(R"({"status":"error","value":"Command nope not found"})"));
}

struct DownloadsSeen {
    int started = 0;
    int ended = 0;
};

void count_end(WebKitDownload*, gpointer seen) { ++static_cast<DownloadsSeen*>(seen)->ended; }
void count_failure(WebKitDownload*, GError*, gpointer seen) { ++static_cast<DownloadsSeen*>(seen)->ended; }

void count_download(WebKitWebContext*, WebKitDownload* download, gpointer seen) {
    ++static_cast<DownloadsSeen*>(seen)->started;
    g_signal_connect(download, "finished", G_CALLBACK(count_end), seen);
    g_signal_connect(download, "failed", G_CALLBACK(count_failure), seen);
}

TEST_F(DesktopPage, DownloadsThePageStartsAreRefused) {
    const std::string name = "qs-page-download-" + std::to_string(g_get_real_time()) + ".txt";
    WebKitWebContext* context = webkit_web_view_get_context(view());
    DownloadsSeen seen;
    gulong handler = g_signal_connect(context, "download-started", G_CALLBACK(count_download), &seen);
    in_page("const a = document.createElement('a'); a.download = " + json_text(Json(name)) +
            "; a.href = URL.createObjectURL(new Blob(['written by the page'], {type: 'text/plain'}));"
            "document.body.appendChild(a); a.click(); a.remove(); return null;");
    // A download that got going would have ended well within this time.
    spin_for([&] { return seen.started > 0 && seen.ended == seen.started; }, 5);
    g_signal_handler_disconnect(context, handler);
    std::vector<std::string> folders{g_get_home_dir()};
    if (const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) folders.emplace_back(downloads);
    for (const auto& folder : folders) {
        std::string path = folder + "/" + name;
        EXPECT_FALSE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) << path;
        g_unlink(path.c_str());
    }
    EXPECT_EQ(in_page("return location.origin;"), "quillstack://app");
}

TEST_F(DesktopPage, EventsFromAnyThreadReachThePageListenerInOrderWithTheirPayload) {
    in_page("window.__got = []; window.__quillstackEvent = (e, id, p) => window.__got.push([e, id, p]); return null;");
    std::thread([] {
        g_host->app->shell().emit_event("download-progress", PageValue::parse(R"({"chunk":512,"note":"</script>"})"));
        g_host->app->shell().emit_event("download-finished", nullptr);
    }).join();
    PageValue got;
    do got = in_page("return window.__got;");
    while (got.size() < 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][0], "download-progress");
    EXPECT_EQ(got[0][2], PageValue::parse(R"({"chunk":512,"note":"</script>"})"));
    EXPECT_EQ(got[1][0], "download-finished");
    EXPECT_TRUE(got[1][2].is_null());
    EXPECT_LT(got[0][1].get<long>(), got[1][1].get<long>());
}

// Last: these move the view away from the page and back.
TEST_F(DesktopPage, NavigationNeverLeavesOurOriginAndTheBridgeServesOnlyOurPages) {
    for (const char* uri : {"https://example.invalid/", "file:///etc/passwd", "data:text/html,<p>x</p>"}) {
        webkit_web_view_load_uri(view(), uri);
        // Until the decision the view names the address asked for; an ignored navigation puts the
        // page's own address back.
        ASSERT_STREQ(webkit_web_view_get_uri(view()), uri);
        while (!is_own_page_url(webkit_web_view_get_uri(view()))) g_main_context_iteration(nullptr, TRUE);
        EXPECT_EQ(in_page("return location.origin;"), "quillstack://app") << uri;
    }

    // What the user asked for in the page opens with the system's handler, the page stays.
    in_page("location.href = 'https://example.invalid/asked'; return null;");
    while (opened_addresses().empty())
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(20000);
    EXPECT_EQ(opened_addresses(), "https://example.invalid/asked\n");
    EXPECT_EQ(in_page("return location.origin;"), "quillstack://app");

    // Nor does the window ever leave the page for a blank document or an object URL, whoever asks:
    // the page is the same document afterwards, not a new load of it.
    in_page("window.__still = 'here'; return null;");
    webkit_web_view_load_uri(view(), "about:blank");
    while (!is_own_page_url(webkit_web_view_get_uri(view()))) g_main_context_iteration(nullptr, TRUE);
    for (const char* away : {"location.href = 'about:blank';", "location.href = 'about:blank#top';",
                             "location.href = URL.createObjectURL(new Blob(['<p>away</p>'], {type: 'text/html'}));"}) {
        in_page(std::string(away) + " return null;");
        spin_for([] { return false; }, 1.5);
        EXPECT_STREQ(webkit_web_view_get_uri(view()), "quillstack://app/index.html") << away;
        EXPECT_EQ(in_page("return [location.origin, window.__still];"),
                  PageValue::parse(R"(["quillstack://app","here"])"))
            << away;
    }
    // Nor is our own page loaded again over itself: a reload, another query or path of our own
    // address would drop everything the page holds unsaved. The page's own guard never sees
    // these, so the window's policy alone keeps the page.
    for (const char* again :
         {"reload", "quillstack://app/index.html?a=1", "quillstack://app/", "quillstack://app/other.html"}) {
        if (std::string(again) == "reload") webkit_web_view_reload(view());
        else webkit_web_view_load_uri(view(), again);
        spin_for([] { return false; }, 1.5);
        ASSERT_TRUE(spin_for([] { return !webkit_web_view_is_loading(view()); })) << again;
        EXPECT_STREQ(webkit_web_view_get_uri(view()), "quillstack://app/index.html") << again;
        EXPECT_EQ(in_page("return window.__still;"), "here") << again;
    }
    // Moving to an anchor of the same document stays allowed.
    in_page("location.hash = 'top'; return null;");
    EXPECT_TRUE(
        spin_for([] { return std::string(webkit_web_view_get_uri(view())) == "quillstack://app/index.html#top"; }));
    EXPECT_EQ(in_page("return window.__still;"), "here");

    // A frame's inline document, asked for by the window itself, commits before anything can
    // refuse it; the window goes straight back to the page.
    in_page("location.href = 'about:srcdoc'; return null;");
    spin_for([] { return false; }, 1.5);
    ASSERT_TRUE(spin_for([] {
        const char* uri = webkit_web_view_get_uri(view());
        return uri && is_own_page_url(uri) && !webkit_web_view_is_loading(view());
    }));
    EXPECT_EQ(in_page("return location.origin;"), "quillstack://app");
    EXPECT_EQ(post("{cmd: 'nope', args: {}}"),
              PageValue::parse(R"({"status":"error","value":"Command nope not found"})"));
}

void on_destroyed(GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }

// The very last: it closes the window. The page's own quit confirmation holds every close
// request back and asks first; only a yes ends the window.
// The window's place and size on the screen, as the window manager left them.
struct Geometry {
    int left, top, width, height;
};

Geometry geometry_of(GtkWindow* window) {
    Geometry g{};
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window)), &g.left, &g.top);
    gtk_window_get_size(window, &g.width, &g.height);
    return g;
}

bool operator==(const Geometry& a, const Geometry& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// Puts the window back at a known place and size, as a person would leave it before a drag.
void place_window(GtkWindow* window, Geometry want) {
    gtk_window_move(window, want.left, want.top);
    gtk_window_resize(window, want.width, want.height);
    ASSERT_TRUE(spin_for([&] { return geometry_of(window) == want; }, 10)) << "the window manager kept its own place";
}

// The cursor of whatever window lies under the pointer, as the X server shows it there.
GdkCursorType cursor_under_pointer() {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    GdkWindow* under = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
    GdkCursor* cursor = under ? gdk_window_get_cursor(under) : nullptr;
    return cursor ? gdk_cursor_get_cursor_type(cursor) : GDK_BLANK_CURSOR;
}

// A drag with the first button, in steps as a hand makes it, from one point of the screen to
// another; the button is held still for `hold` seconds first, as the page takes its time to ask
// for a move.
void drag_pointer(int x, int y, int to_x, int to_y, double hold = 0.2) {
    move_pointer(x, y);
    spin_for([] { return false; }, 0.2);
    press_button(true);
    spin_for([] { return false; }, hold);
    for (int step = 1; step <= 4; ++step) {
        move_pointer(x + (to_x - x) * step / 4, y + (to_y - y) * step / 4);
        spin_for([] { return false; }, 0.1);
    }
    press_button(false);
}

TEST_F(DesktopPage, TheFrameResizesFromEachEdgeAndCornerWithItsCursorButNotWhileMaximised) {
    GtkWindow* window = main_window();
    const Geometry start{200, 150, 800, 600};
    // Where on the window (0 left or top, 1 middle, 2 right or bottom) the press is, the cursor
    // shown there, and how the window's edges move for a drag of 40 px outwards.
    struct Case {
        const char* place;
        int across, down;
        GdkCursorType cursor;
        Geometry after;
    } cases[] = {
        {"top left", 0, 0, GDK_TOP_LEFT_CORNER, {160, 110, 840, 640}},
        {"top", 1, 0, GDK_TOP_SIDE, {200, 110, 800, 640}},
        {"top right", 2, 0, GDK_TOP_RIGHT_CORNER, {200, 110, 840, 640}},
        {"left", 0, 1, GDK_LEFT_SIDE, {160, 150, 840, 600}},
        {"right", 2, 1, GDK_RIGHT_SIDE, {200, 150, 840, 600}},
        {"bottom left", 0, 2, GDK_BOTTOM_LEFT_CORNER, {160, 150, 840, 640}},
        {"bottom", 1, 2, GDK_BOTTOM_SIDE, {200, 150, 800, 640}},
        {"bottom right", 2, 2, GDK_BOTTOM_RIGHT_CORNER, {200, 150, 840, 640}},
    };
    auto point = [](int where, int origin, int size) {
        return origin + (where == 0 ? 2 : where == 1 ? size / 2 : size - 3);
    };
    auto outwards = [](int where) { return where == 0 ? -40 : where == 2 ? 40 : 0; };
    for (const Case& c : cases) {
        place_window(window, start);
        int x = point(c.across, start.left, start.width), y = point(c.down, start.top, start.height);
        move_pointer(x, y);
        EXPECT_TRUE(spin_for([&] { return cursor_under_pointer() == c.cursor; }, 2))
            << c.place << ": cursor " << cursor_under_pointer();
        drag_pointer(x, y, x + outwards(c.across), y + outwards(c.down));
        EXPECT_TRUE(spin_for([&] { return geometry_of(window) == c.after; }, 5))
            << c.place << ": " << geometry_of(window).left << "," << geometry_of(window).top << " "
            << geometry_of(window).width << "x" << geometry_of(window).height;
    }

    // Maximised, the edge belongs to the page: no resize cursor, and a drag leaves the size.
    place_window(window, start);
    gtk_window_maximize(window);
    ASSERT_TRUE(spin_for([&] { return gtk_window_is_maximized(window); }));
    spin_for([] { return false; }, 0.3);
    Geometry full = geometry_of(window);
    int x = full.left + full.width - 3, y = full.top + full.height / 2;
    move_pointer(x, y);
    spin_for([] { return false; }, 0.3);
    EXPECT_NE(cursor_under_pointer(), GDK_RIGHT_SIDE);
    drag_pointer(x, y, x - 40, y);
    spin_for([] { return false; }, 0.5);
    EXPECT_TRUE(gtk_window_is_maximized(window));
    EXPECT_TRUE(geometry_of(window) == full);
    gtk_window_unmaximize(window);
    ASSERT_TRUE(spin_for([&] { return !gtk_window_is_maximized(window); }));
    place_window(window, start);
}

// Where an element of the page is on the screen: the centre of the first match of `selector`,
// moved by (dx, dy) page pixels.
std::pair<int, int> on_screen(const std::string& selector, double fx = 0.5, double fy = 0.5) {
    PageValue at = in_page("const r = document.querySelector(" + json_text(Json(selector)) +
                           ").getBoundingClientRect();"
                           "return [r.left + r.width * " +
                           std::to_string(fx) + ", r.top + r.height * " + std::to_string(fy) + "];");
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view())), &ox, &oy);
    return {ox + int(at[0].get<double>()), oy + int(at[1].get<double>())};
}

TEST_F(DesktopPage, TheTitleBarsFreePartsAndTextsMoveTheWindowAndADoublePressThereMaximises) {
    GtkWindow* window = main_window();
    const Geometry start{200, 150, 800, 600};
    ASSERT_TRUE(spin_for([] { return in_page("return !!document.querySelector('.titlebar-product');") == true; }));
    struct Case {
        const char* what;
        const char* selector;
        double fx, fy;
    } cases[] = {
        {"the product name", ".titlebar-product", 0.5, 0.5},
        {"the folder line", ".titlebar-folder", 0.3, 0.5},
        {"the logo", ".app-logo", 0.5, 0.5},
        {"the bar under the workspace switch", ".titlebar-row", 0.45, 0.96},
    };
    for (const Case& c : cases) {
        place_window(window, start);
        auto [x, y] = on_screen(c.selector, c.fx, c.fy);
        drag_pointer(x, y, x + 60, y + 40, 0.6);
        EXPECT_TRUE(spin_for(
            [&] {
                return geometry_of(window) == Geometry{260, 190, 800, 600};
            },
            5))
            << c.what << ": " << geometry_of(window).left << "," << geometry_of(window).top;
    }

    // A control of the bar is no handle: a press and drag on Settings leaves the window.
    place_window(window, start);
    auto [sx, sy] = on_screen("button[aria-label='Open settings']");
    drag_pointer(sx, sy, sx + 60, sy + 40, 0.6);
    spin_for([] { return false; }, 0.5);
    EXPECT_TRUE(geometry_of(window) == start);
    in_page("document.querySelector(\"button[aria-label='Close settings']\")?.click(); return null;");

    place_window(window, start);
    auto double_press = [](std::pair<int, int> at) {
        move_pointer(at.first, at.second);
        spin_for([] { return false; }, 0.2);
        for (int i = 0; i < 2; ++i) {
            press_button(true);
            spin_for([] { return false; }, 0.05);
            press_button(false);
            spin_for([] { return false; }, 0.05);
        }
    };
    double_press(on_screen(".titlebar-product"));
    EXPECT_TRUE(spin_for([&] { return gtk_window_is_maximized(window); }, 5)) << "a double press on the name maximises";
    // Past the double-click time, so that the next two presses are a double press of their own.
    spin_for([] { return false; }, 1.0);
    double_press(on_screen(".titlebar-product"));
    EXPECT_TRUE(spin_for([&] { return !gtk_window_is_maximized(window); }, 5)) << "and another restores";
    place_window(window, start);
}

TEST_F(DesktopPage, AButtonsTooltipClosesWhenTheDialogItOpensIsUp) {
    place_window(main_window(), Geometry{200, 150, 800, 600});
    ASSERT_TRUE(spin_for(
        [] { return in_page("return !!document.querySelector(\"button[aria-label='Open user guide']\");") == true; }));
    auto [x, y] = on_screen("button[aria-label='Open user guide']");
    move_pointer(x - 3, y - 3);
    spin_for([] { return false; }, 0.2);
    move_pointer(x, y);
    ASSERT_TRUE(spin_for(tooltip_shown, 5)) << "no tooltip over the Help button";
    DialogAnswerer answers({GTK_RESPONSE_OK});
    EXPECT_EQ(
        post(R"({cmd: 'plugin:dialog|message', args: {message: 'Saved.', title: 'Export', buttons: 'Ok'}})")["value"],
        "Ok");
    EXPECT_EQ(answers.tooltips(), std::vector<bool>{false});
    // With the dialog gone the page's tooltips work again.
    move_pointer(x + 3, y + 2);
    EXPECT_TRUE(spin_for(tooltip_shown, 5));
    move_pointer(10, 10);
}

// A quick move and click, as a hand makes them: the tooltip the move asked for comes after the
// press, and neither the dialog the click opened nor the switched theme control gets it.
TEST_F(DesktopPage, AQuickClicksTooltipStaysAwayFromWhatTheClickOpened) {
    place_window(main_window(), Geometry{200, 150, 800, 600});
    ASSERT_TRUE(spin_for([] { return in_page("return !!document.querySelector('.theme-toggle');") == true; }));
    struct Case {
        const char* what;
        const char* selector;
        const char* undo_js;
    } cases[] = {
        {"Settings, which opens its dialog", "button[aria-label='Open settings']",
         "document.querySelector(\"button[aria-label='Close settings']\").click(); return null;"},
        {"the theme switch", ".theme-toggle", "document.querySelector('.theme-toggle').click(); return null;"},
    };
    for (const Case& c : cases) {
        auto [x, y] = on_screen(c.selector);
        move_pointer(x - 60, y + 200);
        spin_for([] { return false; }, 0.5);
        move_pointer(x, y);
        press_button(true);
        press_button(false);
        bool shown = false;
        spin_for([&] { return (shown = shown || tooltip_shown()), false; }, 2.0);
        EXPECT_FALSE(shown) << c.what;
        in_page(c.undo_js);
        move_pointer(x - 60, y + 200);
        spin_for([] { return false; }, 0.3);
    }
    // A pointer that rests on a control after moving there still gets its tooltip.
    auto [hx, hy] = on_screen("button[aria-label='Open user guide']");
    move_pointer(hx - 3, hy - 3);
    spin_for([] { return false; }, 0.2);
    move_pointer(hx, hy);
    EXPECT_TRUE(spin_for(tooltip_shown, 5));
    move_pointer(10, 10);
}

TEST_F(DesktopPage, CloseGoesThroughThePagesQuitQuestion) {
    GtkWindow* window = main_window();
    bool destroyed = false;
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), &destroyed);
    // The page subscribes once its root has mounted.
    ASSERT_TRUE(spin_for([] { return g_host->app->main_plugins()->events().has_listener(kCloseRequestedEvent); }));
    {
        DialogAnswerer answers({GTK_RESPONSE_NO});
        EXPECT_EQ(post("{cmd: 'plugin:window|close', args: {label: 'main'}}"),
                  PageValue::parse(R"({"status":"ok","value":null})"));
        ASSERT_TRUE(spin_for([&] { return answers.texts().size() == 1; })) << "the page asked nothing";
        EXPECT_EQ(answers.texts()[0], "Quit Quillstack?");
        EXPECT_EQ(answers.titles()[0], "Exit application");
        spin_for([] { return false; }, 0.5);
        EXPECT_FALSE(destroyed);
    }

    // Yes: the page destroys the window, and the host's event loop, run as in the program, ends
    // once its last window is gone.
    DialogAnswerer answers({GTK_RESPONSE_YES});
    webkit_web_view_evaluate_javascript(
        view(), "window.webkit.messageHandlers.bridge.postMessage({cmd: 'plugin:window|close', args: {}});", -1,
        nullptr, nullptr, nullptr, nullptr, nullptr);
    guint give_up = g_timeout_add_seconds(
        20,
        [](gpointer) {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    gtk_main();
    EXPECT_TRUE(destroyed);
    if (destroyed) g_source_remove(give_up);
    EXPECT_EQ(answers.texts(), std::vector<std::string>{"Quit Quillstack?"});
}

}  // namespace
}  // namespace qs

int main(int argc, char** argv) {
    g_log_set_writer_func(qs::keep_criticals, nullptr, nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
