#pragma once
// The names of the events the shell itself sends to the page about its window.
#include <string_view>

namespace qs {

inline constexpr std::string_view kWindowResizedEvent = "window://resized";
inline constexpr std::string_view kCloseRequestedEvent = "window://close-requested";
// Files dragged from outside onto the web view; positions are physical pixels.
inline constexpr std::string_view kDragEnterEvent = "window://drag-enter";
inline constexpr std::string_view kDragOverEvent = "window://drag-over";
inline constexpr std::string_view kDragLeaveEvent = "window://drag-leave";
inline constexpr std::string_view kDragDropEvent = "window://drag-drop";

}  // namespace qs
