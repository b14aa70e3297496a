#pragma once
// The names of the events the shell itself sends to the page.
#include <string_view>

namespace qs {

inline constexpr std::string_view kWindowResizedEvent = "quillstack://resize";
inline constexpr std::string_view kCloseRequestedEvent = "quillstack://close-requested";
inline constexpr std::string_view kDragEnterEvent = "quillstack://drag-enter";
inline constexpr std::string_view kDragOverEvent = "quillstack://drag-over";
inline constexpr std::string_view kDragLeaveEvent = "quillstack://drag-leave";
inline constexpr std::string_view kDragDropEvent = "quillstack://drag-drop";

}  // namespace qs
