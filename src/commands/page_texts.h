#pragma once
// The answers of the back end that the page tells apart by their words. The page's copy is
// generated from this list (tools/command_types_ts.cpp), so that a message reworded here reaches
// the page's build instead of silently taking it down another branch.
#include <span>
#include <string_view>

namespace qs {

struct PageText {
    std::string_view name;  // the page's key
    std::string_view text;  // a whole message, or the part of one that the page looks for
};

std::span<const PageText> page_texts();

}  // namespace qs
