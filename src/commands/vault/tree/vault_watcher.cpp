#include "commands/vault/tree/vault_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "commands/vault_files/vault_paths.h"
#include "support/own_writes.h"
#include "support/unicode_text.h"

namespace qs {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// How often a vault folder that went away is looked for again.
constexpr std::chrono::milliseconds kLookAgain{250};

// Past this many paths in one burst (a checkout, a sync of a whole tree) one listing costs less
// than the paths one by one.
constexpr std::size_t kMostPaths = 2000;

bool is_note_name(std::string_view name) {
    return name.size() >= 3 && ascii_iequals(name.substr(name.size() - 3), ".md");
}

std::string child_of(const std::string& folder, std::string_view name) {
    return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

bool lies_below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

struct FolderWatcher::State {
    fs::path root;
    FolderWatchOptions options;
    int inotify = -1;
    int wake = -1;
    std::function<void(const WatchReport&)> changed;
    std::atomic<bool> complete{true};
    std::thread thread;

    // Touched by the watching thread only (and by the constructor before it starts).
    std::map<int, std::string> folders;  // vault-relative path by watch descriptor
    int root_watch = -1;
    bool lost = false;  // the vault folder went away: nothing is watched until it is back
    std::set<std::string> pending;
    bool everything = false;
    bool partial_news = false;

    void limit_met() {
        if (complete.exchange(false)) partial_news = true;
    }

    // Links are not followed and dot-folders are left out, as the listing leaves them out. A
    // folder watched before (moved inside the tree) keeps its descriptor under its new path. In a
    // folder that arrived after the start, what it held before its watch began is reported too:
    // the folder itself may pass for the program's own while another program fills it.
    void watch_tree(const std::string& relative, bool arrived = false) {
        if (options.folder_limit != 0 && folders.size() >= options.folder_limit) return limit_met();
        fs::path folder = relative.empty() ? root : root / relative;
        int wd = inotify_add_watch(inotify, folder.c_str(), kWatchMask);
        if (wd < 0) {
            if (errno == ENOSPC) limit_met();
            return;
        }
        folders[wd] = relative;
        if (relative.empty()) root_watch = wd;
        std::error_code ec;
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            std::string name = it->path().filename().string();
            bool is_folder = !it->is_symlink(kind) && it->is_directory(kind);
            if (is_hidden_vault_name(name)) continue;
            if (arrived && (is_folder || is_note_name(name))) pending.insert(child_of(relative, name));
            if (is_folder) watch_tree(child_of(relative, name), arrived);
        }
    }

    // A folder moved out of the tree stops being watched; one moved inside is watched again
    // under its new path by the event that says where it went.
    void unwatch_below(const std::string& relative) {
        for (auto it = folders.begin(); it != folders.end();) {
            if (it->second == relative || lies_below(it->second, relative)) {
                inotify_rm_watch(inotify, it->first);
                it = folders.erase(it);
            } else {
                ++it;
            }
        }
    }

    void lose_root() {
        for (const auto& [wd, relative] : folders) inotify_rm_watch(inotify, wd);
        folders.clear();
        root_watch = -1;
        lost = true;
        everything = true;
    }

    // True when the folder is there again and watched.
    bool find_root_again() {
        struct stat st {};
        if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        watch_tree("");
        if (root_watch < 0) return false;
        lost = false;
        everything = true;
        return true;
    }

    // Whether the event changes what a listing shows; a new folder is watched from now on.
    bool take(const inotify_event& e) {
        if (e.mask & IN_Q_OVERFLOW) return everything = true;
        if (e.wd == root_watch && (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))) {
            lose_root();
            return true;
        }
        if (e.mask & IN_IGNORED) {
            folders.erase(e.wd);
            return false;
        }
        auto at = folders.find(e.wd);
        // The watched folder itself went; its parent says so by name.
        if (e.len == 0 || at == folders.end()) return false;
        std::string_view name(e.name);
        if (is_hidden_vault_name(name)) return false;
        if (!(e.mask & IN_ISDIR) && !is_note_name(name)) return false;
        std::string path = child_of(at->second, name);
        if (e.mask & IN_ISDIR) {
            if (e.mask & IN_MOVED_FROM) unwatch_below(path);
            if (e.mask & (IN_CREATE | IN_MOVED_TO)) watch_tree(path, true);
        }
        pending.insert(path);
        return true;
    }

    // What the burst comes to once the program's own writes are left out.
    WatchReport report() {
        WatchReport r;
        r.partial = std::exchange(partial_news, false);
        r.everything = std::exchange(everything, false) || pending.size() > kMostPaths;
        std::set<std::string> paths = std::exchange(pending, {});
        if (r.everything) return r;
        const std::string* folder = nullptr;
        for (const std::string& path : paths) {
            // In byte order a folder comes right before what lies below it.
            if (folder && lies_below(path, *folder)) continue;
            struct stat st {};
            if (::lstat((root / path).c_str(), &st) == 0) {
                if (is_own_write(st)) continue;
                folder = S_ISDIR(st.st_mode) ? &path : nullptr;
            } else {
                folder = &path;  // gone, with whatever it held
                if (is_own_removal(root / path)) continue;
            }
            r.paths.push_back(path);
        }
        return r;
    }

    void run() {
        using Clock = std::chrono::steady_clock;
        alignas(inotify_event) char buffer[64 * 1024];
        bool burst = false;
        Clock::time_point first, last;
        for (;;) {
            int timeout = -1;
            if (burst) {
                auto due = std::min(last + options.quiet, first + options.quiet * 10);
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
                timeout = left < 0 ? 0 : static_cast<int>(left);
            }
            if (lost && (timeout < 0 || timeout > kLookAgain.count())) timeout = static_cast<int>(kLookAgain.count());
            pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
            int ready = poll(fds, 2, timeout);
            if (ready < 0 && errno != EINTR) return;
            if (fds[1].revents) return;
            bool any = false;
            if (ready > 0 && (fds[0].revents & POLLIN)) {
                for (;;) {
                    ssize_t n = read(inotify, buffer, sizeof buffer);
                    if (n <= 0) break;
                    for (char* p = buffer; p < buffer + n;) {
                        auto* e = reinterpret_cast<inotify_event*>(p);
                        any = take(*e) || any;
                        p += sizeof(inotify_event) + e->len;
                    }
                }
            } else if (lost) {
                any = find_root_again();
            }
            if (any) {
                last = Clock::now();
                if (!burst) first = last;
                burst = true;
                continue;
            }
            if (burst && Clock::now() >= std::min(last + options.quiet, first + options.quiet * 10)) {
                burst = false;
                WatchReport r = report();
                if (r.everything || r.partial || !r.paths.empty()) changed(r);
            }
        }
    }
};

FolderWatcher::FolderWatcher(const fs::path& root, FolderWatchOptions options,
                             std::function<void(const WatchReport&)> changed)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.root = root;
    s.options = options;
    s.changed = std::move(changed);
    s.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    s.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s.inotify < 0 || s.wake < 0) return;
    s.watch_tree("");
    if (s.root_watch < 0) return;
    // What the first walk could not watch is said by the command's reply, not again.
    s.partial_news = false;
    s.thread = std::thread([&s] { s.run(); });
}

FolderWatcher::~FolderWatcher() {
    State& s = *m_state;
    if (s.thread.joinable()) {
        std::uint64_t one = 1;
        (void)!write(s.wake, &one, sizeof one);
        s.thread.join();
    }
    if (s.inotify >= 0) close(s.inotify);
    if (s.wake >= 0) close(s.wake);
}

bool FolderWatcher::running() const { return m_state->thread.joinable(); }

bool FolderWatcher::complete() const { return m_state->complete.load(); }

namespace {

struct WatchedVault {
    std::mutex mutex;
    std::string root;
    std::unique_ptr<FolderWatcher> watcher;
};

WatchedVault& watched_vault() {
    static WatchedVault watched;
    return watched;
}

// Long enough to take a copy of many files as one change, short enough to feel immediate.
constexpr std::chrono::milliseconds kQuiet{300};

Json report_event(const std::string& vault_root, const WatchReport& r) {
    Json event{{"vaultRoot", vault_root}};
    if (!r.everything) event["paths"] = r.paths;
    if (r.partial) event["partial"] = true;
    return event;
}

}  // namespace

Result<VaultWatch> watch_vault_folder(AppHandle app, const std::string& vault_root) {
    WatchedVault& w = watched_vault();
    std::lock_guard lock(w.mutex);
    std::string root(trim_white_space(vault_root));
    if (root.empty() || !app.shell) {
        w.watcher.reset();
        w.root.clear();
        return VaultWatch{};
    }
    if (root == w.root && w.watcher && w.watcher->running()) return VaultWatch{w.watcher->complete()};
    QS_TRY(canonical, resolve_vault_root(root));
    w.watcher.reset();
    w.root.clear();
    ShellServices* shell = app.shell;
    auto watcher = std::make_unique<FolderWatcher>(
        canonical, FolderWatchOptions{kQuiet, 0}, [shell, vault_root](const WatchReport& r) {
            shell->emit_event("vault://changed", report_event(vault_root, r));
        });
    if (!watcher->running()) return fail("Could not watch the folder for changes.");
    w.watcher = std::move(watcher);
    w.root = root;
    return VaultWatch{w.watcher->complete()};
}

}  // namespace qs
