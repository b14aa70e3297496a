#include "shell/assets/page_origin.h"

#include <cctype>

namespace qs {

std::string page_url(std::string_view path) {
    if (path.starts_with('/')) path.remove_prefix(1);
    return std::string(k_page_scheme) + "://" + std::string(k_page_host) + "/" + std::string(path);
}

std::string uri_scheme(std::string_view uri) {
    auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(uri[i]);
        bool allowed = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!allowed) return {};
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

bool is_own_page_url(std::string_view uri) {
    if (uri_scheme(uri) != k_page_scheme) return false;
    std::string_view rest = uri.substr(k_page_scheme.size() + 1);
    if (!rest.starts_with("//")) return false;
    rest.remove_prefix(2);
    auto end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (authority.size() != k_page_host.size()) return false;
    for (size_t i = 0; i < authority.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(authority[i])) != k_page_host[i]) return false;
    return true;
}

NavigationVerdict judge_navigation(std::string_view uri) {
    if (is_own_page_url(uri)) return NavigationVerdict::follow;
    // A frame's inline document. A blank document is refused: frames are blank before any
    // navigation anyway, and the window itself must never leave the page for one.
    if (uri == "about:srcdoc") return NavigationVerdict::follow;
    std::string scheme = uri_scheme(uri);
    // Object URLs the page made itself carry the page's origin after "blob:".
    if (scheme == "blob" && is_own_page_url(uri.substr(5))) return NavigationVerdict::follow;
    if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel")
        return NavigationVerdict::open_in_system;
    return NavigationVerdict::refuse;
}

}  // namespace qs
