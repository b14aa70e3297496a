#include "support/own_writes.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace qs {

namespace {

struct Identity {
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t modified_ns;
    std::int64_t changed_ns;
    bool operator==(const Identity&) const = default;
};

Identity identity_of(const struct stat& st) {
    return Identity{st.st_dev, st.st_ino, st.st_size,
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// A watch looks within a few seconds; the bound only keeps a long session's memory flat.
constexpr std::size_t kRemembered = 4096;
// Ten times the watch's quiet time, the longest it lets a burst run, and some to spare.
constexpr std::chrono::seconds kRemovalHeld{5};

struct Removal {
    std::string path;
    std::chrono::steady_clock::time_point at;
};

struct Remembered {
    std::mutex mutex;
    std::deque<Identity> entries;
    std::deque<Removal> removals;
};

Remembered& remembered() {
    static Remembered r;
    return r;
}

}  // namespace

void remember_own_write(const struct stat& st) {
    Identity id = identity_of(st);
    Remembered& r = remembered();
    std::lock_guard lock(r.mutex);
    // An entry changed again replaces its older record, which no status can match any more.
    std::erase_if(r.entries, [&](const Identity& old) { return old.device == id.device && old.inode == id.inode; });
    r.entries.push_back(id);
    if (r.entries.size() > kRemembered) r.entries.pop_front();
}

void remember_own_entry(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) remember_own_write(st);
}

void remember_own_removal(const std::filesystem::path& path) {
    Remembered& r = remembered();
    std::lock_guard lock(r.mutex);
    r.removals.push_back({path.native(), std::chrono::steady_clock::now()});
    if (r.removals.size() > kRemembered) r.removals.pop_front();
}

bool is_own_write(const struct stat& st) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
    Identity id = identity_of(st);
    Remembered& r = remembered();
    std::lock_guard lock(r.mutex);
    for (const Identity& known : r.entries)
        if (known == id) return true;
    return false;
}

bool is_own_removal(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT) return false;
    auto now = std::chrono::steady_clock::now();
    Remembered& r = remembered();
    std::lock_guard lock(r.mutex);
    while (!r.removals.empty() && now - r.removals.front().at > kRemovalHeld) r.removals.pop_front();
    for (const Removal& removal : r.removals)
        if (removal.path == path.native()) return true;
    return false;
}

}  // namespace qs
