/*
 * Pins down which addresses count as the page's own and what becomes of a navigation to any other.
 * Both tests run tables of addresses through the functions and print the failing one.
 */
#include <gtest/gtest.h>

#include "shell/assets/page_origin.h"

namespace qs {
namespace {

TEST(PageOrigin, OnlyOurSchemeAndHostAreOurOwnPages) {
    EXPECT_EQ(page_url("index.html"), "quillstack://app/index.html");
    EXPECT_EQ(page_url("/assets/a.js"), "quillstack://app/assets/a.js");
    struct Case {
        const char* uri;
        bool own;
    } cases[] = {
        {"quillstack://app/index.html", true},
        {"quillstack://app", true},
        {"quillstack://app?x=1", true},
        {"QUILLSTACK://APP/index.html", true},
        {"quillstack://app.evil.example/index.html", false},
        {"quillstack://app@evil.example/", false},
        {"quillstack://app:8080/", false},
        {"quillstack://other/", false},
        {"quillstack:app/index.html", false},
        {"https://app/index.html", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_own_page_url(c.uri), c.own) << c.uri;
}

TEST(PageOrigin, NavigationStaysInOurOriginAndHandsWebAndMailAddressesToTheSystem) {
    using V = NavigationVerdict;
    // Schemes are compared in lower case, so "HTTP:" goes to the system too. A blob address is
    // judged by what follows its first five characters, which is why the two blob rows differ.
    // Text without a colon has no scheme and is refused.
    struct Case {
        const char* uri;
        V verdict;
    } cases[] = {
        {"quillstack://app/index.html", V::follow},
        {"about:blank", V::refuse},
        {"about:blank#top", V::refuse},
        {"about:srcdoc", V::follow},
        {"blob:quillstack://app/2f1c", V::follow},
        {"https://example.com/", V::open_in_system},
        {"HTTP://example.com/", V::open_in_system},
        {"mailto:someone@example.com", V::open_in_system},
        {"tel:+123", V::open_in_system},
        {"file:///home/user/.ssh/id_rsa", V::refuse},
        {"blob:https://example.com/2f1c", V::refuse},
        {"data:text/html,<script>1</script>", V::refuse},
        {"javascript:alert(1)", V::refuse},
        {"about:config", V::refuse},
        {"ftp://example.com/", V::refuse},
        {"no scheme at all", V::refuse},
    };
    for (const auto& c : cases) EXPECT_EQ(judge_navigation(c.uri), c.verdict) << c.uri;
}

}  // namespace
}  // namespace qs
