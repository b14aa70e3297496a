#include "shell/gtk/page_scripts.h"

#include <string>

#include "shell/page_origin.h"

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

constexpr const char* k_link_click = R"JS(
  window.addEventListener('click', (event) => {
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

void add_script(WebKitUserContentManager* content_manager, const char* body) {
    std::string source = std::string("(() => {") + k_bridge_post + body + "})();";
    // Our pages only: the scripts carry the bridge's commands and mean nothing to other documents.
    std::string own_pages = std::string(k_page_scheme) + "://" + std::string(k_page_host) + "/*";
    const char* allow[] = {own_pages.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_manager, script);
    webkit_user_script_unref(script);
}

}  // namespace

void install_page_scripts(WebKitUserContentManager* content_manager) {
    add_script(content_manager, k_link_click);
    add_script(content_manager, k_alert_confirm);
}

}  // namespace qs
