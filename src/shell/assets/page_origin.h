#pragma once
// The desktop page's own origin and what the window does with an address the page navigates to.
// Only pages of this origin get the command bridge; everything else is kept out of the window.
#include <string>
#include <string_view>

namespace qs {

inline constexpr std::string_view k_page_scheme = "quillstack";
inline constexpr std::string_view k_page_host = "app";

// "quillstack://app/" followed by `path` (a leading "/" is dropped).
std::string page_url(std::string_view path);

// True for an address of our own scheme and host, with or without a path.
bool is_own_page_url(std::string_view uri);

enum class NavigationVerdict {
    follow,          // our own pages, frames' inline documents and the page's own object URLs
    open_in_system,  // left to the system's handler: web, mail and telephone addresses
    refuse,          // anything else never loads in the window
};

NavigationVerdict judge_navigation(std::string_view uri);

// The scheme of an address in lower case, empty when it has none.
std::string uri_scheme(std::string_view uri);

}  // namespace qs
