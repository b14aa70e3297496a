#include "commands/vault/tree/vault_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "commands/vault/tree/vault_assets.h"
#include "commands/vault_files/front_matter.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/index_at_paths.h"
#include "commands/vault_index/index_catch_up.h"
#include "commands/vault_index/index_rebuild.h"
#include "commands/vault_index/vault_index_db.h"
#include "support/os_error.h"
#include "support/parallel_for.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {

namespace {

constexpr std::size_t kHeadPiece = 2048;
constexpr std::size_t kHeadLimit = 24576;

enum class Opening { Yes, No, NotYet };

// Whether the bytes read so far begin, after any byte-order marks, with a front-matter opening
// line. Anything else there settles it: the rest of the file cannot make a block.
Opening front_matter_opening(std::string_view head) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    std::string_view rest = head;
    while (rest.substr(0, kMark.size()) == kMark) rest.remove_prefix(kMark.size());
    if (rest.size() < kMark.size() && kMark.substr(0, rest.size()) == rest) return Opening::NotYet;
    for (std::string_view line : {std::string_view("---\n"), std::string_view("---\r\n")}) {
        if (rest.substr(0, line.size()) == line) return Opening::Yes;
        if (rest.size() < line.size() && line.substr(0, rest.size()) == rest) return Opening::NotYet;
    }
    return Opening::No;
}

// Whether a closing line can stand in the bytes read so far. Decoding leaves ASCII bytes as
// they are, so a head without one in its bytes has none in its text either.
bool may_hold_closing(std::string_view head) {
    return head.find("\n---\n") != std::string_view::npos || head.find("\r\n---\r\n") != std::string_view::npos;
}

// Reads only the start of the note, piece by piece, until its front-matter block is complete or
// its first bytes show it has none; on the way it notes the file's stamp, which tells the index
// whether the note moved. The note is opened below the root without following any link, as the
// index reads it, so a note swapped for a link (to anywhere) shows nothing of what it leads to;
// such a note gets no stamp, and the index looks at it again each time.
std::optional<FrontMatterSplit> read_head_front_matter(int root_fd, const std::string& relative, FileStamp& stamp) {
    int fd = open_beneath(root_fd, relative);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) == 0) stamp = FileStamp::of(st);
    std::string head;
    std::optional<FrontMatterSplit> found;
    Opening opening = Opening::NotYet;
    while (head.size() < kHeadLimit) {
        char buf[kHeadPiece];
        ssize_t n = ::read(fd, buf, std::min(kHeadPiece, kHeadLimit - head.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
        if (opening == Opening::NotYet) opening = front_matter_opening(head);
        if (opening == Opening::No) break;
        if (opening == Opening::Yes && may_hold_closing(head)) {
            found = split_front_matter(utf8_lossy(head));
            if (found) break;
        }
    }
    ::close(fd);
    return found;
}

std::optional<std::string> trimmed_text(const YamlValue* value) {
    if (!value || !value->untagged().is_text()) return std::nullopt;
    std::string_view trimmed = trim_white_space(value->untagged().as_text());
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

bool excludes_from_search(const YamlValue* value) {
    if (!value) return false;
    switch (value->kind()) {
        case YamlValue::Kind::Text: {
            std::string_view trimmed = trim_white_space(value->as_text());
            return trimmed == "0" || ascii_iequals(trimmed, "false");
        }
        case YamlValue::Kind::UInt: return value->as_uint() == 0;
        case YamlValue::Kind::Int: return value->as_int() == 0;
        case YamlValue::Kind::Bool: return !value->as_bool();
        default: return false;
    }
}

void add_front_matter_facts(int root_fd, const std::string& relative, VaultEntry& entry, FileStamp& stamp) {
    auto split = read_head_front_matter(root_fd, relative, stamp);
    if (!split) return;
    auto yaml = read_yaml(split->yaml);
    if (!yaml.ok() || !yaml->is_mapping()) return;
    entry.markdown_doc_type = trimmed_text(yaml->find("type"));
    entry.markdown_status = trimmed_text(yaml->find("status"));
    if (excludes_from_search(yaml->find("searchable"))) entry.markdown_searchable = false;
}

// A folder held open; closing it with its owner.
struct OpenFolder {
    DIR* dir = nullptr;
    explicit OpenFolder(int fd) : dir(::fdopendir(fd)) {
        if (dir) return;
        int error = errno;
        ::close(fd);
        errno = error;
    }
    ~OpenFolder() {
        if (dir) ::closedir(dir);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int fd() const { return ::dirfd(dir); }
};

struct WalkedEntries {
    VaultRoot root;
    int root_fd = -1;  // the canonical root, held open while its notes are read
    std::vector<VaultEntry> entries;
    std::vector<std::pair<std::size_t, std::string>> notes;  // index into `entries`, path below the root
    std::vector<FileStamp> stamps;                           // one per note

    explicit WalkedEntries(VaultRoot r) : root(std::move(r)) {}
    ~WalkedEntries() {
        if (root_fd >= 0) ::close(root_fd);
    }
    WalkedEntries(WalkedEntries&& other) noexcept
        : root(std::move(other.root)),
          root_fd(std::exchange(other.root_fd, -1)),
          entries(std::move(other.entries)),
          notes(std::move(other.notes)),
          stamps(std::move(other.stamps)) {}
    WalkedEntries(const WalkedEntries&) = delete;
    WalkedEntries& operator=(const WalkedEntries&) = delete;
    WalkedEntries& operator=(WalkedEntries&&) = delete;
};

// The index follows the vault: a vault whose index has no rows although it holds notes is
// indexed again, and otherwise the rows catch up with what changed on disk.
Status bring_index_up_to_date(const WalkedEntries& walked) {
    QS_TRY(db, open_migrated_vault_index(walked.root));
    QS_TRY(count, db.query_int64("SELECT COUNT(*) FROM documents"));
    if (count == 0) {
        QS_CHECK(rebuild_vault_search_index_at(walked.root));
        return ok_status();
    }
    std::vector<NoteOnDisk> notes;
    notes.reserve(walked.notes.size());
    for (std::size_t i = 0; i < walked.notes.size(); ++i)
        notes.push_back({walked.entries[walked.notes[i].first].relative_path, walked.stamps[i]});
    return catch_up_with_disk(walked.root, db, notes);
}

struct ListingWalk {
    WalkedEntries& walked;
    // Also look at each note's status as it is met, for a caller that reads no heads.
    bool stamp_notes;

    // One folder, read through the descriptor it was opened with, and each sub-folder opened
    // through its parent's, never following a link: a folder swapped for a link after the walk
    // met it is not entered, and one swapped for a link after it was opened is still the folder
    // read. `native` and `text` are the folder's path below the root with a trailing "/", or
    // empty for the root.
    Status walk(int fd, const std::string& native, const std::string& text) {
        OpenFolder folder(fd);
        if (!folder.dir) return fail(io_error_text(errno));
        for (;;) {
            errno = 0;
            const dirent* d = ::readdir(folder.dir);
            if (!d) {
                if (errno != 0) return fail(io_error_text(errno));
                return ok_status();
            }
            std::string_view name(d->d_name);
            if (name == "." || name == "..") continue;
            if (is_hidden_vault_name(name)) continue;
            unsigned char type = d->d_type;
            struct stat st {};
            bool have_stat = false;
            if (type == DT_UNKNOWN || (stamp_notes && type == DT_REG)) {
                if (::fstatat(folder.fd(), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno == ENOENT) continue;  // gone since it was listed
                    return fail(io_error_text(errno));
                }
                have_stat = true;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            std::string entry_text = text + utf8_lossy(name);
            if (type == DT_DIR) {
                QS_TEST_SEAM(test_seams::listing_folder(entry_text));
                int sub = ::openat(folder.fd(), d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) {
                    walked.entries.push_back(VaultEntry{"directory", entry_text, utf8_lossy(name), {}, {}, {}});
                    QS_CHECK(walk(sub, native + std::string(name) + "/", entry_text + "/"));
                    continue;
                }
                if (errno == ENOENT) continue;  // gone since it was listed
                // Replaced by a link or a file since it was listed: it is what it is now.
                if (errno != ELOOP && errno != ENOTDIR) return fail(io_error_text(errno));
                type = DT_UNKNOWN;
                have_stat = false;
            }
            if (!has_extension(name, "md")) continue;
            walked.notes.emplace_back(walked.entries.size(), native + std::string(name));
            walked.stamps.push_back(have_stat && type == DT_REG ? FileStamp::of(st) : FileStamp{});
            walked.entries.push_back(VaultEntry{"markdown", std::move(entry_text), utf8_lossy(name), {}, {}, {}});
        }
    }
};

// The root, checked to be a folder and held open, with nothing read from it yet.
Result<WalkedEntries> open_for_listing(VaultRoot root) {
    WalkedEntries walked(std::move(root));
    const fs::path& canonical = walked.root.canonical;
    std::error_code ec;
    if (!fs::is_directory(fs::status(canonical, ec))) return fail("That path is not a folder.");
    // What a pack install killed part-way left behind goes with the first listing after it.
    remove_abandoned_batch_temporaries(canonical / kPacksFolderName);
    walked.root_fd = ::open(canonical.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (walked.root_fd < 0) return fail(io_error_text(errno));
    return walked;
}

Result<WalkedEntries> walk_for_listing(VaultRoot root, bool stamp_notes = false) {
    QS_TRY(walked, open_for_listing(std::move(root)));
    int listing_fd = ::fcntl(walked.root_fd, F_DUPFD_CLOEXEC, 0);
    if (listing_fd < 0) return fail(io_error_text(errno));
    QS_CHECK((ListingWalk{walked, stamp_notes}.walk(listing_fd, "", "")));
    return walked;
}

// Each note's facts land in its own entry, so the threads share nothing they write.
// A head is one small read, so threads pay off from a few dozen notes each.
void read_heads_together(WalkedEntries& walked) {
    parallel_for(
        walked.notes.size(),
        [&walked](std::size_t i) {
            const auto& [index, relative] = walked.notes[i];
            add_front_matter_facts(walked.root_fd, relative, walked.entries[index], walked.stamps[i]);
        },
        64);
}

std::vector<VaultEntry> finish_listing(WalkedEntries walked) {
    // Nothing of keeping the index up to date may fail the listing.
    if (!walked.notes.empty()) (void)bring_index_up_to_date(walked);
    std::sort(walked.entries.begin(), walked.entries.end(),
              [](const VaultEntry& a, const VaultEntry& b) { return a.relative_path < b.relative_path; });
    return std::move(walked.entries);
}

}  // namespace

#ifdef QS_TESTING
test_seams::Hook<const std::string&> test_seams::listing_folder;
#endif

Result<std::vector<VaultEntry>> list_vault_entries(const std::string& vault_root) {
    QS_TRY(root, VaultRoot::resolve(vault_root));
    return list_vault_entries_at(root);
}

Result<std::vector<VaultEntry>> list_vault_entries_at(const VaultRoot& root) {
    QS_TRY(walked, walk_for_listing(root));
    read_heads_together(walked);
    return finish_listing(std::move(walked));
}

Status adopt_vault_index(const VaultRoot& root) {
    QS_TRY(walked, walk_for_listing(root, true));
    if (walked.notes.empty()) return ok_status();
    return bring_index_up_to_date(walked);
}

Result<std::vector<VaultEntry>> list_vault_entries_for_paths(const std::string& vault_root,
                                                             const std::vector<std::string>& relative_paths) {
    QS_TRY(root, VaultRoot::resolve(vault_root));
    QS_TRY(walked, open_for_listing(std::move(root)));

    std::set<std::string> wanted;
    for (const std::string& path : relative_paths) {
        auto normalized = normalize_relative_path(path);
        if (!normalized.ok()) continue;
        std::string_view relative = *normalized;
        while (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
        while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
        if (!relative.empty() && !lies_in_hidden_entry(relative)) wanted.emplace(relative);
    }

    // The paths whose rows the index may bring in line: not those at a link, whose notes the
    // index may hold through the link.
    std::vector<std::string> examined;
    const std::string* folder = nullptr;
    for (const std::string& relative : wanted) {
        // In byte order a folder comes right before what lies below it, which its walk covers.
        if (folder && relative.size() > folder->size() && relative.starts_with(*folder) &&
            relative[folder->size()] == '/')
            continue;
        std::size_t slash = relative.rfind('/');
        std::string parent = slash == std::string::npos ? std::string() : relative.substr(0, slash);
        std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
        // The folder it stands in, reached from the root as the walk reaches it: no link on the way.
        int parent_fd =
            parent.empty() ? ::fcntl(walked.root_fd, F_DUPFD_CLOEXEC, 0) : open_beneath(walked.root_fd, parent);
        if (parent_fd < 0) continue;
        struct stat st {};
        bool found = ::fstat(parent_fd, &st) == 0 && S_ISDIR(st.st_mode) &&
                     ::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!found) {
            if (errno == ENOENT) examined.push_back(relative);
            ::close(parent_fd);
            continue;
        }
        if (!S_ISLNK(st.st_mode)) examined.push_back(relative);
        if (S_ISDIR(st.st_mode)) {
            int sub = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(parent_fd);
            if (sub < 0) continue;
            folder = &relative;
            walked.entries.push_back(VaultEntry{"directory", relative, name, {}, {}, {}});
            QS_CHECK((ListingWalk{walked, false}.walk(sub, relative + "/", relative + "/")));
            continue;
        }
        ::close(parent_fd);
        if (!has_extension(name, "md")) continue;
        walked.notes.emplace_back(walked.entries.size(), relative);
        walked.stamps.emplace_back();
        walked.entries.push_back(VaultEntry{"markdown", relative, name, {}, {}, {}});
    }
    read_heads_together(walked);
    std::vector<VaultEntry> entries = std::move(walked.entries);
    std::sort(entries.begin(), entries.end(),
              [](const VaultEntry& a, const VaultEntry& b) { return a.relative_path < b.relative_path; });
    entries.erase(
        std::unique(entries.begin(), entries.end(),
                    [](const VaultEntry& a, const VaultEntry& b) { return a.relative_path == b.relative_path; }),
        entries.end());
    // As with the whole listing, the index follows what was found, and nothing of it may fail
    // the reply.
    std::vector<std::string> listed_notes;
    for (const VaultEntry& e : entries)
        if (e.entry_type == "markdown") listed_notes.push_back(e.relative_path);
    if (!examined.empty()) (void)catch_up_at_paths(walked.root, examined, listed_notes);
    return entries;
}

}  // namespace qs
