#include "commands/memory_packs/pack_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "commands/vault_index/index_batches.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/vault_index_db.h"
#include "support/lead_in.h"
#include "support/os_error.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {

namespace {

bool hidden_name(std::string_view name) { return !name.empty() && (name[0] == '.' || name[0] == '_'); }

// The note names every walk of a pack counts: ".md" (case-sensitive), more than the suffix alone.
bool note_name(std::string_view name) { return name.size() >= 3 && name.ends_with(".md") && !hidden_name(name); }

std::string_view last_part(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

fs::path pack_folder(const PackVault& vault, std::string_view pack_id) {
    return vault.path / std::string(kPacksFolder) / std::string(pack_id);
}

}  // namespace

Result<std::string> check_pack_id(std::string_view raw_id) {
    std::string_view id = trim_white_space(raw_id);
    if (id.empty() || hidden_name(id) || id.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos)
        return fail("Invalid pack id");
    return std::string(id);
}

Result<PackVault> resolve_pack_vault(std::string_view vault_root) {
    std::string_view trimmed = trim_white_space(vault_root);
    if (trimmed.empty()) return fail("Vault path is empty");
    auto canonical = with_lead_in(canonical_path(fs::path(std::string(trimmed))), "Could not open vault: ");
    if (!canonical.ok()) return std::move(canonical).take_error();
    PackVault vault{canonical.value(), VaultRoot::from_canonical(canonical.value())};
    return vault;
}

Status remove_existing_pack(const PackVault& vault, std::string_view pack_id, bool force) {
    if (!force) return ok_status();
    constexpr std::string_view lead_in = "Could not remove existing pack folder: ";
    fs::path target = pack_folder(vault, pack_id);
    // The packs folder itself must lie inside the vault; what stands at the pack's own name is
    // looked at without following it.
    QS_CHECK(with_lead_in(check_write_inside(target.parent_path(), vault.path), lead_in));
    std::error_code ec;
    fs::file_status status = fs::symlink_status(target, ec);
    if (ec || !fs::exists(status)) return ok_status();
    if (fs::is_directory(status)) fs::remove_all(target, ec);
    else fs::remove(target, ec);
    if (ec) return fail(std::string(lead_in) + io_error_text(ec));
    return ok_status();
}

Status create_pack_folder(const PackVault& vault, std::string_view pack_id) {
    constexpr std::string_view lead_in = "Could not create pack folder: ";
    fs::path target = pack_folder(vault, pack_id);
    QS_CHECK(with_lead_in(check_write_inside(target, vault.path), lead_in));
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return fail(std::string(lead_in) + io_error_text(ec));
    // An install killed part-way left its unnamed notes' temporaries in the packs folder.
    std::error_code real_ec;
    fs::path packs = real_path(target.parent_path(), real_ec);
    if (!real_ec) remove_abandoned_batch_temporaries(packs);
    return ok_status();
}

bool is_installable_pack_path(std::string_view path) {
    if (path.empty() || path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
        return false;
    if (path[0] == '/') return false;
    // A drive or other prefix ("C:a.md", "C:\\", "\\\\server") is refused on every system.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (part == ".." || hidden_name(part)) return false;
        }
        start = end + 1;
    }
    return path.size() >= 3 && path.ends_with(".md");
}

struct PackNoteIndex::Open {
    sqlite::Database db;
    IndexBatchWriter writer;
    explicit Open(sqlite::Database opened) : db(std::move(opened)), writer(db) {}
};

PackNoteIndex::PackNoteIndex(const PackVault& vault) : m_vault(vault) {}

PackNoteIndex::~PackNoteIndex() {
    (void)flush_rows();
    // The batch's temporaries go, and its names are made durable, before their folders close.
    m_files.finish();
    close_folders();
}

void PackNoteIndex::close_folders() {
    for (auto& [key, open] : m_folders) ::close(open.fd);
    m_folders.clear();
}

Status PackNoteIndex::open() {
    if (m_open) return ok_status();
    QS_TRY(db, open_migrated_vault_index(m_vault.root));
    m_open = std::make_unique<Open>(std::move(db));
    return ok_status();
}

namespace {

// Past this many folders open, the notes staged are named and the folders closed, so that a
// pack of many folders never runs out of descriptors.
constexpr std::size_t kMaxOpenFolders = 256;

}  // namespace

Result<const PackNoteIndex::Folder*> PackNoteIndex::folder(const std::string& parent_key, std::string_view name,
                                                           bool create) {
    std::string key = parent_key.empty() ? std::string(name) : parent_key + "/" + std::string(name);
    if (auto found = m_folders.find(key); found != m_folders.end()) return &found->second;
    if (!m_folders.contains("")) {
        int root = ::open(m_vault.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return fail(io_error_text(errno));
        m_folders.emplace("", Folder{root, m_vault.path});
    }
    if (key.empty()) return &m_folders.at("");
    const Folder* parent = nullptr;
    if (auto found = m_folders.find(parent_key); found != m_folders.end()) parent = &found->second;
    else return fail(io_error_text(ENOENT));
    std::string child(name);
    if (create && ::mkdirat(parent->fd, child.c_str(), 0777) != 0 && errno != EEXIST) return fail(io_error_text(errno));
    Folder opened{::openat(parent->fd, child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                  parent->real / child};
    if (opened.fd < 0) {
        int error = errno;
        struct stat st {};
        bool link = (error == ELOOP || error == ENOTDIR) &&
                    ::fstatat(parent->fd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        if (!link) return fail(io_error_text(error));
        // A link that stays inside the vault is followed, as a path would be; where it leads is
        // opened link-free.
        std::error_code ec;
        opened.real = real_path(opened.real, ec);
        if (ec || !path_lies_inside(opened.real, m_vault.path)) return fail(std::string(kPathEscapesText));
        opened.fd = ::open(opened.real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (opened.fd < 0) return fail(io_error_text(errno));
    }
    return &m_folders.emplace(std::move(key), std::move(opened)).first->second;
}

Status PackNoteIndex::write(std::string_view pack_id, std::string_view path_in_pack, std::string_view bytes,
                            MemoryPackInstallResult& result) {
    std::string relative = std::string(kPacksFolder) + "/" + std::string(pack_id) + "/" + std::string(path_in_pack);
    std::vector<std::string_view> parts{kPacksFolder, pack_id};
    for (std::size_t start = 0; start <= path_in_pack.size();) {
        std::size_t end = std::min(path_in_pack.find('/', start), path_in_pack.size());
        std::string_view part = path_in_pack.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    std::string_view name = parts.back();
    parts.pop_back();
    // A folder is never made where a note staged earlier is to stand: that note is named first,
    // so that making the folder fails as it does after a note written at once.
    std::string key;
    for (std::string_view part : parts) {
        if (!key.empty()) key += '/';
        key += part;
        if (!m_staged_keys.contains(key)) continue;
        QS_CHECK(commit_staged());
        break;
    }
    if (m_folders.size() + parts.size() > kMaxOpenFolders) {
        QS_CHECK(commit_staged());
        close_folders();
    }
    std::string parent_key;
    const Folder* at = nullptr;
    for (std::string_view part : parts) {
        auto opened = with_lead_in(folder(parent_key, part, true), "Could not create folder: ");
        if (!opened.ok()) return std::move(opened).take_error();
        at = opened.value();
        if (!parent_key.empty()) parent_key += '/';
        parent_key += part;
    }
    std::string file_name(name);
    struct stat st {};
    // An entry of any kind counts, a dangling link included: nothing is ever written through it.
    if (::fstatat(at->fd, file_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        ++result.files_skipped;
        // A note left by an install that was killed or ran out of space before its row was
        // written gets its row now.
        if (S_ISREG(st.st_mode)) return add_if_unindexed(relative);
        return ok_status();
    }
    if (!m_files.begun()) {
        auto packs = folder("", kPacksFolder, false);
        if (!packs.ok()) return fail("Could not write pack file: " + packs.error());
        QS_CHECK(with_lead_in(m_files.begin(packs.value()->fd), "Could not write pack file: "));
    }
    // The row says no later second than the text it holds: the time is taken before the write.
    std::string written_at = index_time_now();
    std::size_t file = m_files.size();
    QS_CHECK(with_lead_in(m_files.add(at->fd, file_name, bytes), "Could not write pack file: "));
    key = parent_key + "/" + file_name;
    m_staged_keys.insert(key);
    m_staged.push_back({file, std::move(key), relative,
                        index_row_from_text(relative, at->real / file_name, bytes, std::move(written_at)), &result});
    return ok_status();
}

Status PackNoteIndex::commit_staged() {
    if (m_named == m_staged.size()) return ok_status();
    QS_CHECK(with_lead_in(m_files.sync(), "Could not write pack file: "));
    while (m_named < m_staged.size()) {
        Staged& note = m_staged[m_named++];
        m_staged_keys.erase(note.key);
        auto named = with_lead_in(m_files.commit(note.file), "Could not write pack file: ");
        if (!named.ok()) return std::move(named).take_error();
        if (!named.value()) {
            ++note.result->files_skipped;
            continue;
        }
        if (!note.row.ok()) {
            (void)flush_rows();
            return std::move(note.row).take_error();
        }
        QS_CHECK(open());
        QS_CHECK(m_open->writer.upsert(std::move(note.row).value()));
        note.result->files_added.push_back(std::move(note.relative));
    }
    m_files.finish();
    return ok_status();
}

Status PackNoteIndex::add_if_unindexed(const std::string& relative) {
    QS_CHECK(open());
    if (!m_has_row) m_has_row.emplace(m_open->db.prepare("SELECT 1 FROM documents WHERE id = ?1"));
    if (!m_has_row->ok()) return fail("Could not update vault index: " + m_has_row->error());
    sqlite::Statement& stmt = m_has_row->value();
    stmt.reset();
    QS_TRY(has_row, stmt.bind(1, relative).step());
    stmt.reset();
    if (has_row) return ok_status();
    // A note that cannot be read stays without a row, as after a rebuild; it was not this
    // install's to write.
    auto row = prepare_index_row(m_vault.root, relative);
    if (!row.ok() || !row.value()) return ok_status();
    return m_open->writer.upsert(std::move(*row.value()));
}

Status PackNoteIndex::flush_rows() {
    if (!m_open) return ok_status();
    return m_open->writer.flush();
}

Status PackNoteIndex::finish() {
    QS_CHECK(commit_staged());
    return flush_rows();
}

Status write_pack_file(const PackVault& vault, std::string_view pack_id, std::string_view path_in_pack,
                       std::string_view bytes, MemoryPackInstallResult& result) {
    if (!is_installable_pack_path(path_in_pack)) return ok_status();
    if (vault.notes) return vault.notes->write(pack_id, path_in_pack, bytes, result);
    fs::path folder = pack_folder(vault, pack_id);
    fs::path target = folder / std::string(path_in_pack);
    std::string relative = std::string(kPacksFolder) + "/" + std::string(pack_id) + "/" + std::string(path_in_pack);
    // An entry of any kind counts, a dangling link included: nothing is ever written through it.
    if (entry_exists(target)) {
        ++result.files_skipped;
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(target, ec)) && !has_index_row(vault.root, relative))
            (void)index_vault_file(vault.root, relative);
        return ok_status();
    }
    QS_CHECK(with_lead_in(check_write_inside(target, vault.path), "Could not create folder: "));
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail("Could not create folder: " + io_error_text(ec));
    // Between the creation of the folders and the write a link may have been put in their place.
    QS_CHECK(with_lead_in(check_write_inside(target, vault.path), "Could not create folder: "));
    auto created = with_lead_in(create_file_complete(target, bytes), "Could not write pack file: ");
    if (!created.ok()) return std::move(created).take_error();
    if (!created.value()) {
        ++result.files_skipped;
        return ok_status();
    }
    QS_CHECK(index_vault_file(vault.root, relative));
    result.files_added.push_back(std::move(relative));
    return ok_status();
}

Status copy_embedded_pack_dir(const EmbeddedPackEntry& folder, std::string_view prefix, const PackVault& vault,
                              std::string_view pack_id, MemoryPackInstallResult& result) {
    for (const EmbeddedPackEntry& entry : folder.entries) {
        std::string_view name = last_part(entry.path);
        bool file = entry.kind == EmbeddedPackKind::File;
        if (name.empty() || !is_valid_utf8(name))
            return fail(file ? "Invalid pack file name" : "Invalid pack folder name");
        if (name.find('\0') != std::string_view::npos) continue;
        std::string path = prefix.empty() ? std::string(name) : std::string(prefix) + "/" + std::string(name);
        if (file) {
            if (!note_name(name)) continue;
            QS_CHECK(write_pack_file(vault, pack_id, path, entry.contents, result));
        } else {
            if (hidden_name(name)) continue;
            QS_CHECK(copy_embedded_pack_dir(entry, path, vault, pack_id, result));
        }
    }
    return ok_status();
}

bool folder_has_markdown(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        const fs::directory_entry& entry = *it;
        std::error_code kind_ec;
        fs::file_status status = entry.symlink_status(kind_ec);
        if (kind_ec) continue;
        std::string name = entry.path().filename().string();
        if (fs::is_regular_file(status)) {
            if (is_valid_utf8(name) && note_name(name)) return true;
        } else if (fs::is_directory(status)) {
            if (folder_has_markdown(entry.path())) return true;
        }
    }
    return false;
}

}  // namespace qs
