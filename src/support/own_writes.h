#pragma once
// Files and folders this process has just written, made, moved or removed, so that a watch of
// the folders can tell the program's own changes from another program's. A file or folder is
// known by what its status said right after the change: one whose status is still the same has
// not been touched since. Any later write moves the change time, and a replacement brings a new
// inode, so another program's change never passes for ours, however soon it follows. A path the
// program moved away or removed counts as its own only while nothing stands there again, and
// only for a few seconds, the longest a watch waits before it reports.
#include <sys/stat.h>

#include <filesystem>

namespace qs {

// Records the file just written, whose status `st` was read through the descriptor it was
// written with. Only the most recent few thousand are kept.
void remember_own_write(const struct stat& st);
// The same for an entry this process has just made or moved into place, by its status now.
void remember_own_entry(const std::filesystem::path& path);
// Records that this process has just moved away or removed the entry at `path`.
void remember_own_removal(const std::filesystem::path& path);

// True when `st`, read now, is that of a file or folder this process wrote, made or moved into
// place, and nobody changed since.
bool is_own_write(const struct stat& st);
// True when nothing stands at `path` and this process removed or moved what stood there just now.
bool is_own_removal(const std::filesystem::path& path);

}  // namespace qs
