#include "commands/vault/vault_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>

#include "commands/vault_files/vault_paths.h"
#include "support/unicode_text.h"

namespace qs {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

bool is_note_name(std::string_view name) {
    return name.size() >= 3 && ascii_iequals(name.substr(name.size() - 3), ".md");
}

}  // namespace

struct FolderWatcher::State {
    int inotify = -1;
    int wake = -1;
    std::chrono::milliseconds quiet;
    std::function<void()> changed;
    std::map<int, fs::path> folders;  // by watch descriptor; touched by the watching thread only
    std::thread thread;

    // Links are not followed and dot-folders are left out, as the listing leaves them out.
    void watch_tree(const fs::path& folder) {
        int wd = inotify_add_watch(inotify, folder.c_str(), kWatchMask);
        if (wd < 0) return;
        folders[wd] = folder;
        std::error_code ec;
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            if (it->is_symlink(kind) || !it->is_directory(kind)) continue;
            if (is_hidden_vault_name(it->path().filename().native())) continue;
            watch_tree(it->path());
        }
    }

    // Whether the event changes what a listing shows; a new folder is watched from now on.
    bool counts(const inotify_event& e) {
        if (e.mask & IN_Q_OVERFLOW) return true;
        if (e.mask & IN_IGNORED) {
            folders.erase(e.wd);
            return false;
        }
        if (e.len == 0) return true;  // the watched folder itself was moved or deleted
        std::string_view name(e.name);
        if (is_hidden_vault_name(name)) return false;
        if (e.mask & IN_ISDIR) {
            auto at = folders.find(e.wd);
            if (at != folders.end() && (e.mask & (IN_CREATE | IN_MOVED_TO))) watch_tree(at->second / std::string(name));
            return true;
        }
        return is_note_name(name);
    }

    void run() {
        using Clock = std::chrono::steady_clock;
        alignas(inotify_event) char buffer[64 * 1024];
        bool pending = false;
        Clock::time_point first, last;
        for (;;) {
            int timeout = -1;
            if (pending) {
                auto due = std::min(last + quiet, first + quiet * 10);
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
                timeout = left < 0 ? 0 : static_cast<int>(left);
            }
            pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
            int ready = poll(fds, 2, timeout);
            if (ready < 0 && errno != EINTR) return;
            if (fds[1].revents) return;
            if (ready > 0 && (fds[0].revents & POLLIN)) {
                bool any = false;
                for (;;) {
                    ssize_t n = read(inotify, buffer, sizeof buffer);
                    if (n <= 0) break;
                    for (char* p = buffer; p < buffer + n;) {
                        auto* e = reinterpret_cast<inotify_event*>(p);
                        any = counts(*e) || any;
                        p += sizeof(inotify_event) + e->len;
                    }
                }
                if (any) {
                    last = Clock::now();
                    if (!pending) first = last;
                    pending = true;
                }
                continue;
            }
            if (pending && Clock::now() >= std::min(last + quiet, first + quiet * 10)) {
                pending = false;
                changed();
            }
        }
    }
};

FolderWatcher::FolderWatcher(const fs::path& root, std::chrono::milliseconds quiet, std::function<void()> changed)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.quiet = quiet;
    s.changed = std::move(changed);
    s.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    s.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s.inotify < 0 || s.wake < 0) return;
    s.watch_tree(root);
    if (s.folders.empty()) return;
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

}  // namespace

Result<Unit> watch_vault_folder(AppHandle app, const std::string& vault_root) {
    WatchedVault& w = watched_vault();
    std::lock_guard lock(w.mutex);
    std::string root(trim_white_space(vault_root));
    if (root.empty() || !app.shell) {
        w.watcher.reset();
        w.root.clear();
        return Unit{};
    }
    if (root == w.root && w.watcher && w.watcher->running()) return Unit{};
    QS_TRY(canonical, resolve_vault_root(root));
    w.watcher.reset();
    ShellServices* shell = app.shell;
    auto watcher = std::make_unique<FolderWatcher>(canonical, kQuiet, [shell, vault_root] {
        shell->emit_event("vault://changed", Json{{"vaultRoot", vault_root}});
    });
    if (!watcher->running()) return fail("Could not watch the folder for changes.");
    w.watcher = std::move(watcher);
    w.root = root;
    return Unit{};
}

}  // namespace qs
