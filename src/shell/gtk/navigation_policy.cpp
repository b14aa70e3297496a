#include "shell/gtk/navigation_policy.h"

#include <cstdio>

#include "shell/page_origin.h"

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

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    NavigationVerdict verdict = judge_navigation(uri ? uri : "");

    // The program has one window: a request for a new one never opens inside the program.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && verdict == NavigationVerdict::follow) {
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
}

}  // namespace qs
