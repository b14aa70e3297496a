#include "shell/gtk/command_bridge.h"

#include <atomic>
#include <memory>

#include "shell/assets/page_origin.h"
#include "shell/calls/bridge_message.h"
#include "shell/calls/call_router.h"
#include "shell/gtk/event_loop.h"
#include "shell/gtk/page_scripts.h"

namespace qs {
namespace {

struct BridgeState {
    WebKitWebView* view;
    const AppContext* context;
    ShellServices* shell;
    ShellPlugins* plugins;
    std::string label;
};

// The page's pending promise. WebKit objects are touched on the event loop only, so an answer
// written on a task thread is carried over there first.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* js)
        : m_reply(webkit_script_message_reply_ref(reply)), m_js(JSC_CONTEXT(g_object_ref(js))) {}

    ~PendingReply() {
        // Only reached unanswered if a path of the channel dropped its reply: the page still
        // gets its one answer, as a failure.
        if (!m_reply) return;
        run_on_event_loop([reply = m_reply, js = m_js] {
            finish(reply, js, bridge_reply_json(error_reply("The command ended without an answer.")));
        });
    }

    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    static void answer(const std::shared_ptr<PendingReply>& pending, Reply reply) {
        if (pending->m_answered.exchange(true)) return;
        run_on_event_loop([pending, json = bridge_reply_json(reply)] {
            finish(pending->m_reply, pending->m_js, json);
            pending->m_reply = nullptr;
            pending->m_js = nullptr;
        });
    }

private:
    // Resolves the page's promise and releases the objects; on the event loop only.
    static void finish(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& json) {
        JSCValue* value = jsc_value_new_from_json(js, json.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
    }

    WebKitScriptMessageReply* m_reply;
    JSCContext* m_js;
    std::atomic<bool> m_answered{false};
};

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    const auto& state = *static_cast<BridgeState*>(data);
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));

    // Only the top document reaches the handler, through the relay of our own pages; its address
    // is the view's. Navigation never leaves our origin, and this check keeps the bridge closed
    // should any foreign document get in.
    const char* uri = webkit_web_view_get_uri(state.view);
    if (!uri || !is_own_page_url(uri)) {
        PendingReply::answer(pending, error_reply("The command bridge serves only Quillstack's own pages."));
        return TRUE;
    }

    char* json = jsc_value_to_json(value, 0);
    auto call = parse_bridge_message(json ? json : "");
    g_free(json);
    if (!call) {
        PendingReply::answer(pending, error_reply(call.error()));
        return TRUE;
    }

    CommandRequest request;
    request.name = std::move(call->cmd);
    request.args = std::move(call->args);
    request.app.shell = state.shell;
    request.reply = [pending](Reply r) { PendingReply::answer(pending, std::move(r)); };
    route_call(*state.context, *state.plugins, std::move(request), CallOrigin{state.label, state.label, true});
    return TRUE;
}

void free_state(gpointer data, GClosure*) { delete static_cast<BridgeState*>(data); }

}  // namespace

void install_command_bridge(WebKitUserContentManager* content_manager, WebKitWebView* view, const AppContext& context,
                            ShellServices& shell, ShellPlugins& plugins, const std::string& label) {
    auto* state = new BridgeState{view, &context, &shell, &plugins, label};
    g_signal_connect_data(content_manager, "script-message-with-reply-received::bridge", G_CALLBACK(on_bridge_message),
                          state, free_state, GConnectFlags(0));
    // Only the page scripts' relay in this world can post; see install_page_scripts.
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager, "bridge", k_bridge_world);
}

}  // namespace qs
