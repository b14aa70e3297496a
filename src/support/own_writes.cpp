#include "support/own_writes.h"

#include <cstdint>
#include <deque>
#include <mutex>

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

// A watch looks within a second or so; the bound only keeps a long session's memory flat.
constexpr std::size_t kRemembered = 4096;

struct Remembered {
    std::mutex mutex;
    std::deque<Identity> files;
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
    // A file written again replaces its older record, which no status can match any more.
    std::erase_if(r.files, [&](const Identity& old) { return old.device == id.device && old.inode == id.inode; });
    r.files.push_back(id);
    if (r.files.size() > kRemembered) r.files.pop_front();
}

bool is_own_write(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return false;
    Identity id = identity_of(st);
    Remembered& r = remembered();
    std::lock_guard lock(r.mutex);
    for (const Identity& known : r.files)
        if (known == id) return true;
    return false;
}

}  // namespace qs
