#include "shell/gtk/navigation_policy.h"

#include <cstdio>
#include <string_view>

#include "shell/assets/page_origin.h"

namespace qs {
namespace {

void report_launch(GObject*, GAsyncResult* result, gpointer uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        std::fprintf(stderr, "quillstack: could not open %s: %s\n", static_cast<char*>(uri), error->message);
        g_error_free(error);
    }
    g_free(uri);
}

// Navigation decisions do not tell the window's own document from a frame's; the answer to the
// window's main resource does. Only our own pages load at top level; whatever else the window
// would show (an object URL, a document it would have to save) stays out, and the page stays.
gboolean decide_response(WebKitResponsePolicyDecision* decision) {
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    bool top = webkit_response_policy_decision_is_main_frame_main_resource(decision);
    if ((top && !(uri && is_own_page_url(uri))) || !webkit_response_policy_decision_is_mime_type_supported(decision)) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return TRUE;
    }
    return FALSE;
}

// A frame's inline document loads without an answer to decide on, and the window can be sent to
// one too. Should the window itself ever commit a document that is not ours, it loads the page
// it left anew (a page kept from before would miss what the shell forgot on leaving it).
constexpr const char* k_last_own_page = "quillstack-last-own-page";
// Set while the shell itself loads our page again; the next navigation decision takes it.
constexpr const char* k_shell_load = "quillstack-shell-load";

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && is_own_page_url(uri)) {
        g_object_set_data_full(G_OBJECT(view), k_last_own_page, g_strdup(uri), g_free);
        return;
    }
    const char* last = static_cast<const char*>(g_object_get_data(G_OBJECT(view), k_last_own_page));
    g_object_set_data(G_OBJECT(view), k_shell_load, GINT_TO_POINTER(1));
    webkit_web_view_load_uri(view, last ? last : page_url("index.html").c_str());
}

std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

// Once our page is up, it is the program: everything the user has not saved lives in it. A click,
// a form or a script asking for our own address again (a reload, another path or query) would
// throw that away, so only the shell loads the page anew; moving to an anchor of the same
// document stays allowed.
bool refuses_own_page_again(WebKitWebView* view, WebKitNavigationAction* action, const char* uri) {
    if (!is_own_page_url(uri)) return false;
    if (g_object_steal_data(G_OBJECT(view), k_shell_load)) return false;
    const char* current = webkit_web_view_get_uri(view);
    if (!g_object_get_data(G_OBJECT(view), k_last_own_page) || !current || !is_own_page_url(current)) return false;
    std::string_view target(uri);
    WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
    bool same_document = without_fragment(target) == without_fragment(current) &&
                         kind != WEBKIT_NAVIGATION_TYPE_RELOAD &&
                         (target.find('#') != std::string_view::npos || kind == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD);
    return !same_document;
}

// The program saves files only through the save dialog; a download the page starts (a link
// with a download attribute, an answer it cannot show) would write into the user's folders
// unasked.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    NavigationVerdict verdict = judge_navigation(uri ? uri : "");

    // The program has one window: a request for a new one never opens inside the program.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && verdict == NavigationVerdict::follow &&
        !refuses_own_page_again(view, action, uri ? uri : "")) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    // Only what the user clicked leaves the program; a script cannot launch the browser by itself.
    if (verdict == NavigationVerdict::open_in_system && webkit_navigation_action_is_user_gesture(action))
        open_with_system(uri);
    return TRUE;
}

}  // namespace

void open_with_system(const char* uri) {
    g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, report_launch, g_strdup(uri));
}

void install_navigation_policy(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

void refuse_downloads(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace qs
