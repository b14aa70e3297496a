#pragma once
// The resize frame of a window without system decorations. Such a window has no border the
// window manager could take hold of, so the shell gives it one: a thin band inside each edge
// and a square in each corner, each with the system's resize cursor for its direction, that
// hands a press over to the window manager as a resize from that edge.
#include <gtk/gtk.h>

namespace qs {

// Width of the band along each edge, in logical pixels; the corners take a square of twice
// that, so a diagonal resize is easy to hit.
inline constexpr int kResizeBand = 5;

// Adds the frame to `window`. It covers the window's content only while the window can be
// resized by hand: not while it is maximised, full screen or tiled, nor while it has system
// decorations of its own.
void add_resize_edges(GtkWindow* window);

}  // namespace qs
