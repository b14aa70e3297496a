#include "shell/gtk/page_scripts.h"

#include <string>

#include "shell/assets/page_origin.h"

namespace qs {
namespace {

// Both scripts post through the same bridge as the page's own calls; its reply always resolves.
constexpr const char* k_bridge_post = R"JS(
  const post = (cmd, args) => {
    const bridge = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bridge;
    if (!bridge) return Promise.resolve({ status: 'error', value: 'The command bridge is not available.' });
    return bridge.postMessage({ cmd, args });
  };
)JS";

// The page's side of the bridge. The message handler lives in a script world of its own, which
// no script of any frame can reach; the page's top document gets a stand-in with the same
// postMessage, carried over a channel that only the relay in that world takes, and only from
// this very window of our own origin. A frame, sandboxed or not, never holds the channel.
constexpr const char* k_bridge_stand_in = R"JS(
  const channel = new MessageChannel();
  const pending = new Map();
  let next = 0;
  channel.port1.onmessage = ({ data }) => {
    const waiting = pending.get(data.id);
    if (!waiting) return;
    pending.delete(data.id);
    if ('error' in data) waiting.reject(new Error(data.error));
    else waiting.resolve(data.reply);
  };
  window.postMessage({ quillstackBridgePort: true }, window.location.origin, [channel.port2]);
  const bridge = Object.freeze({
    postMessage: (message) =>
      new Promise((resolve, reject) => {
        const id = ++next;
        pending.set(id, { resolve, reject });
        try {
          channel.port1.postMessage({ id, message });
        } catch (error) {
          pending.delete(id);
          reject(error);
        }
      }),
  });
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze({ bridge }) }),
    writable: false,
    configurable: false,
  });
)JS";

constexpr const char* k_bridge_relay = R"JS(
  const handler = window.webkit.messageHandlers.bridge;
  let port = null;
  window.addEventListener('message', (event) => {
    if (port || event.source !== window || event.origin !== window.location.origin) return;
    if (!event.data || event.data.quillstackBridgePort !== true || event.ports.length !== 1) return;
    port = event.ports[0];
    port.onmessage = ({ data }) => {
      const id = data && data.id;
      Promise.resolve()
        .then(() => handler.postMessage(data.message))
        .then(
          (reply) => port.postMessage({ id, reply }),
          (error) => port.postMessage({ id, error: String((error && error.message) || error) }));
    };
  });
)JS";

constexpr const char* k_link_click = R"JS(
  window.addEventListener('click', (event) => {
    // A click that a script dispatched is no wish of the user's to leave the program.
    if (!event.isTrusted) return;
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find(
      (node) => typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A');
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    event.preventDefault();
    post('plugin:opener|open_url', { url: url.toString() }).catch(() => {});
  });
)JS";

constexpr const char* k_alert_confirm = R"JS(
  const text = (args) => (args.length === 0 ? '' : String(args[0]));
  window.alert = function alert() {
    post('plugin:dialog|message', { message: text(arguments) }).catch(() => {});
  };
  window.confirm = function confirm() {
    return post('plugin:dialog|message', { message: text(arguments), buttons: 'OkCancel' }).then(
      (reply) => reply.status === 'ok' && reply.value === 'Ok',
      () => false);
  };
)JS";

void add_script(WebKitUserContentManager* content_manager, const std::string& body, const char* world = nullptr) {
    std::string source = "(() => {" + body + "})();";
    // Our pages only: the scripts carry the bridge's commands and mean nothing to other documents.
    std::string own_pages = std::string(k_page_scheme) + "://" + std::string(k_page_host) + "/*";
    const char* allow[] = {own_pages.c_str(), nullptr};
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow, nullptr)
              : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_manager, script);
    webkit_user_script_unref(script);
}

}  // namespace

void install_page_scripts(WebKitUserContentManager* content_manager) {
    add_script(content_manager, k_bridge_relay, k_bridge_world);
    add_script(content_manager, k_bridge_stand_in);
    add_script(content_manager, std::string(k_bridge_post) + k_link_click);
    add_script(content_manager, std::string(k_bridge_post) + k_alert_confirm);
}

}  // namespace qs
