#include "commands/chat_history/chat_history_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "commands/chat_history/chat_schema.h"
#include "support/lead_in.h"
#include "support/os_error.h"

namespace qs::chat {
namespace {

namespace fs = std::filesystem;

// Not the shared default: SQLite's refusal of symbolic links covers every folder on the path,
// and the app data folder may well sit behind one. The file itself is checked when created.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;

// Chats are private to the user: every folder this creates is 0700. Folders that already
// exist keep their modes.
Status create_private_folders(const fs::path& dir) {
    std::vector<fs::path> missing;
    fs::path at = dir;
    struct stat st {};
    while (::stat(at.c_str(), &st) != 0) {
        if (errno != ENOENT) return fail(io_error_text(errno));
        missing.push_back(at);
        fs::path parent = at.parent_path();
        if (parent == at) return fail(io_error_text(ENOENT));
        at = parent;
    }
    if (!S_ISDIR(st.st_mode)) return fail(io_error_text(ENOTDIR));
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return fail(io_error_text(errno));
        }
        // The umask may have taken bits away; the mode must be exactly owner-only.
        if (::chmod(it->c_str(), 0700) != 0) return fail(io_error_text(errno));
    }
    return ok_status();
}

// SQLite would create a missing file with 0644; creating it first makes it 0600. An existing
// file is left as it is, and a symbolic link in its place is refused.
Status create_private_file(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {
            struct stat st {};
            if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return fail(io_error_text(ELOOP));
            return ok_status();
        }
        return fail(io_error_text(errno));
    }
    int err = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    ::close(fd);
    if (err != 0) return fail(io_error_text(err));
    return ok_status();
}

}  // namespace

Result<sqlite::Database> open_chat_history_db(const AppHandle& app) {
    QS_TRY(folder, with_lead_in(app.app_data_dir(), "Could not resolve app data dir: "));
    const fs::path path = folder / kChatDbFileName;
    QS_CHECK(with_lead_in(create_private_folders(path.parent_path()), "Could not create app data dir: "));

    constexpr const char* kOpenLead = "Could not open chat history DB: ";
    QS_CHECK(with_lead_in(create_private_file(path), kOpenLead));
    QS_TRY(db, with_lead_in(sqlite::Database::open(path.string(), kOpenFlags, sqlite::kBusyTimeoutMs), kOpenLead));
    // Debian's library leaves foreign keys off; the schema's references must hold on every
    // connection.
    QS_CHECK(with_lead_in(db.exec("PRAGMA foreign_keys = ON"), kOpenLead));

    QS_CHECK(migrate_chat_history_db(db));
    return db;
}

}  // namespace qs::chat
