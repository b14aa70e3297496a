#include "shell/gtk/asset_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "shell/assets/asset_server.h"
#include "shell/assets/page_origin.h"

namespace qs {
namespace {

void free_body(gpointer body) { delete static_cast<std::string*>(body); }

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& context = *static_cast<const AppContext*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    ServedAsset asset = serve_asset(*context.assets, context.config.csp, path ? path : "");

    auto* body = new std::string(std::move(asset.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), free_body, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, asset.mime.c_str());

    // The content type set above is not visible to fetch(); WebAssembly streaming compile and
    // module workers read it from the headers.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset.mime.c_str());
    if (asset.csp) soup_message_headers_append(headers, "Content-Security-Policy", asset.csp->c_str());
    for (auto [name, value] : k_isolation_headers)
        soup_message_headers_append(headers, std::string(name).c_str(), std::string(value).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);

    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context) {
    std::string scheme(k_page_scheme);
    webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), answer_request,
                                           const_cast<AppContext*>(&context), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace qs
