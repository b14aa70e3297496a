#pragma once
// Files this process has just written, known by what their status said right after the write,
// so that a watch of the folders can tell the program's own saves from another program's: a
// file whose status is still the same as when it was written has not been touched since. Any
// later write moves the change time, and a replacement brings a new inode, so another program's
// change never passes for ours, however soon it follows.
#include <sys/stat.h>

namespace qs {

// Records the file just written, whose status `st` was read through the descriptor it was
// written with. Only the most recent few thousand are kept.
void remember_own_write(const struct stat& st);

// True when `st`, read now, is that of a file this process wrote and nobody changed since.
bool is_own_write(const struct stat& st);

}  // namespace qs
