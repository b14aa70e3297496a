#include "commands/vault/imports/note_imports.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "commands/vault/imports/external_text.h"
#include "commands/vault/notes/new_note_write.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/index_batches.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/vault_index_db.h"
#include "support/os_error.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"
#include "support/worker_pool.h"

namespace qs {
namespace {

constexpr int kHighestImportNumber = 98;

std::string import_stem(std::string_view name) {
    auto dot = name.rfind('.');
    std::string_view stem = (dot == std::string_view::npos || dot == 0) ? name : name.substr(0, dot);
    if (stem.empty() || !is_valid_utf8(stem)) return "imported";
    return std::string(stem);
}

// Writes the imported notes, each under a free name and created exclusively (a name taken since
// it was picked is never replaced), and indexes them as a note write would. Each note is written
// to an unnamed file in the destination folder, opened once; a group of them is synced together
// on the worker pool, and only then is each, in order, given the free name picked at that
// moment, and the folder synced once. A note not yet named when the program is killed leaves
// nothing behind. The rows are prepared from the text in hand and written on one connection a
// batch at a time, not through a connection, a migration check and a commit of their own per
// note. Where the file system has no unnamed files, each note is written and synced on its own.
class ImportedNotes {
public:
    ImportedNotes(const VaultRoot& root, std::string destination)
        : m_root(root), m_destination(std::move(destination)) {}
    ImportedNotes(const ImportedNotes&) = delete;
    ImportedNotes& operator=(const ImportedNotes&) = delete;
    ~ImportedNotes() {
        for (Staged& note : m_staged) ::close(note.fd);
        if (m_folder >= 0) ::close(m_folder);
    }

    // Stages one note to be named after `file_name` (or the first free name it gives).
    Status add(const std::string& file_name, std::string text) {
        std::string written_at = index_time_now();
        if (m_folder == -1) open_folder(file_name);
        if (m_folder < 0) {
            QS_TRY(relative, pick_free_import_path(m_root, m_destination, file_name));
            QS_TRY(file, resolve_in_vault(m_root, relative));
            QS_CHECK(write_new_note_file(file, m_root.canonical, text));
            return named(std::move(relative), file, text, std::move(written_at));
        }
        int fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0) {
            Status error = fail(io_error_text(errno));
            (void)finish();
            return error;
        }
        m_staged.push_back({fd, file_name, std::move(text), std::move(written_at)});
        Status status = write_all(fd, m_staged.back().text);
        if (!status.ok()) {
            ::close(fd);
            m_staged.pop_back();
            (void)finish();
            return status;
        }
        if (m_staged.size() >= kGroup) return name_staged();
        return ok_status();
    }

    // Names the notes staged and writes the rows left; the paths of every note named.
    Result<std::vector<std::string>> finish() {
        Status staged = name_staged();
        Status rows = m_writer ? m_writer->flush() : ok_status();
        if (!staged.ok()) return std::move(staged).take_error();
        if (!rows.ok()) return std::move(rows).take_error();
        return std::move(m_written);
    }

private:
    // Notes held unnamed at once: each holds a descriptor until it is named.
    static constexpr std::size_t kGroup = 256;
    struct Staged {
        int fd;
        std::string file_name;
        std::string text;
        std::string written_at;
    };

    static Status write_all(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(io_error_text(errno));
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return ok_status();
    }

    // The destination is the folder of the free name the first note would get; -2 where
    // unnamed files cannot be made there.
    void open_folder(const std::string& file_name) {
        m_folder = -2;
        if (::access("/proc/self/fd", X_OK) != 0) return;
        auto relative = pick_free_import_path(m_root, m_destination, file_name);
        if (!relative.ok()) return;
        auto file = resolve_in_vault(m_root, relative.value());
        if (!file.ok() || !path_lies_inside(file->parent_path(), m_root.canonical)) return;
        m_folder_path = file->parent_path();
        int fd = ::open(m_folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        int probe = ::openat(fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (probe < 0) {
            ::close(fd);
            return;
        }
        ::close(probe);
        m_folder = fd;
    }

    Status name_staged() {
        if (m_staged.empty()) return ok_status();
        std::vector<int> errors(m_staged.size(), 0);
        run_on_worker_pool(m_staged.size(), [&](std::size_t i) {
            if (::fdatasync(m_staged[i].fd) != 0) errors[i] = errno;
        });
        Status status = ok_status();
        for (int error : errors)
            if (error != 0 && status.ok()) status = fail(io_error_text(error));
        for (std::size_t i = 0; status.ok() && i < m_staged.size(); ++i) status = name(m_staged[i]);
        for (Staged& note : m_staged) ::close(note.fd);
        m_staged.clear();
        ::fsync(m_folder);
        return status;
    }

    Status name(Staged& note) {
        std::string proc = "/proc/self/fd/" + std::to_string(note.fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            QS_TRY(relative, pick_free_import_path(m_root, m_destination, note.file_name));
            fs::path file = m_folder_path / fs::path(relative).filename();
            // The name picked lies in the folder that was opened: anything else goes the slow way.
            if (relative != child_relative_path(m_destination, path_text(file.filename())))
                return fail(kPathEscapesText);
            if (::linkat(AT_FDCWD, proc.c_str(), m_folder, file.filename().c_str(), AT_SYMLINK_FOLLOW) == 0)
                return named(std::move(relative), file, note.text, std::move(note.written_at));
            if (errno != EEXIST) return fail(io_error_text(errno));
        }
        return fail("Could not pick a free file name for import.");
    }

    Status named(std::string relative, const fs::path& file, std::string_view text, std::string written_at) {
        m_written.push_back(relative);
        if (!has_extension(path_text(file.filename()), "md")) return ok_status();
        auto row = index_row_from_text(relative, file, text, std::move(written_at));
        if (!row.ok()) return std::move(row).take_error();
        if (!m_db) {
            QS_TRY(db, open_migrated_vault_index(m_root));
            m_db.emplace(std::move(db));
            m_writer.emplace(*m_db);
        }
        return m_writer->upsert(std::move(row).value());
    }

    const VaultRoot& m_root;
    std::string m_destination;
    int m_folder = -1;
    fs::path m_folder_path;
    std::vector<Staged> m_staged;
    std::vector<std::string> m_written;
    std::optional<sqlite::Database> m_db;
    std::optional<IndexBatchWriter> m_writer;
};

std::string pasted_note_name(std::string_view file_name) {
    std::string name(trim_white_space(file_name));
    std::replace(name.begin(), name.end(), '\\', '/');
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    if (name.empty()) name = "pasted.md";
    auto n = name.size();
    if (!(n >= 3 && ascii_iequals(std::string_view(name).substr(n - 3), ".md"))) name += ".md";
    return name;
}

}  // namespace

Result<std::string> pick_free_import_path(const VaultRoot& root, std::string_view destination,
                                          std::string_view file_name) {
    std::string stem = import_stem(file_name);
    // Why the candidates were passed over, when none was merely taken: a name whose every
    // candidate holds ".." is an invalid path, and a destination that leads out of the vault
    // escapes it, rather than a folder that has run out of free names.
    std::optional<std::string> refusal;
    bool taken = false;
    for (int n = 0; n <= kHighestImportNumber; ++n) {
        std::string candidate = n == 0 ? std::string(file_name) : stem + " (" + std::to_string(n) + ").md";
        std::string relative = destination.empty() ? candidate : std::string(destination) + "/" + candidate;
        // A NUL would cut the name short at the system call and write somewhere else.
        if (relative.find("..") != std::string::npos || relative.find('\0') != std::string::npos) {
            refusal = "Invalid path.";
            continue;
        }
        auto file = resolve_in_vault(root, relative);
        if (!file.ok()) {
            refusal = file.error();
            continue;
        }
        std::error_code ec;
        // A dangling link is an entry too: the name is not free.
        (void)fs::symlink_status(*file, ec);
        if (ec) return relative;
        taken = true;
    }
    if (refusal && !taken) return fail(*refusal);
    return fail("Could not pick a free file name for import.");
}

namespace {

std::string quoted_name(const std::string& name) {
    return "\u201c" + (is_valid_utf8(name) ? name : std::string("file")) + "\u201d";
}

// A name with a line break, a bell or another control character (C0, DEL or C1) would reach
// the vault as it is, and no listing or dialog shows it as the name it is; such a file is
// refused, named with U+FFFD for each of those characters.
std::optional<std::string> control_character_problem(const std::string& name) {
    std::string shown;
    bool found = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        bool c1 = c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F &&
                  static_cast<unsigned char>(name[i + 1]) >= 0x80;
        if (c < 0x20 || c == 0x7F || c1) {
            found = true;
            shown += "\uFFFD";
            if (c1) ++i;
        } else {
            shown.push_back(name[i]);
        }
    }
    if (!found) return std::nullopt;
    return quoted_name(shown) + " has control characters (such as line breaks) in its name; rename it first.";
}

// One outside Markdown file an import takes, or the reason it cannot; a file that is no
// Markdown note at all (a folder, another extension, a name that is not UTF-8) is passed over
// without a word, as it always was.
struct ImportSource {
    fs::path resolved;
    std::string name;
    std::optional<std::string> problem;
};

std::optional<ImportSource> import_source(std::string_view source) {
    std::string_view trimmed = trim_white_space(source);
    if (trimmed.empty()) return std::nullopt;
    std::error_code ec;
    fs::path resolved = fs::canonical(fs::path(trimmed), ec);
    if (ec || !fs::is_regular_file(resolved, ec)) return std::nullopt;
    std::string name = resolved.filename().native();
    if (!has_extension(name, "md")) return std::nullopt;
    ImportSource out{resolved, name, std::nullopt};
    std::uintmax_t size = fs::file_size(resolved, ec);
    if (ec) {
        out.problem = quoted_name(name) + " could not be read: " + io_error_text(ec) + ".";
        return out;
    }
    if (size > kImportSizeLimit) {
        out.problem = quoted_name(name) + " is larger than the " + std::to_string(kImportSizeLimitMegabytes) +
                      " MB import limit.";
        return out;
    }
    if (!is_valid_utf8(name)) return std::nullopt;
    out.problem = control_character_problem(name);
    return out;
}

// The text of a source that passed `import_source`, or the sentence saying why it cannot come in.
Result<std::string> import_text(const ImportSource& source) {
    auto text = read_file_text_within(source.resolved, kImportSizeLimit);
    if (!text.ok()) return fail(quoted_name(source.name) + " could not be read: " + text.error() + ".");
    if (!*text)  // it grew past the limit after its size was read
        return fail(quoted_name(source.name) + " is larger than the " + std::to_string(kImportSizeLimitMegabytes) +
                    " MB import limit.");
    if (auto problem = note_length_problem(**text, quoted_name(source.name))) return fail(*problem);
    return std::move(**text);
}

Status refuse_all(const std::vector<std::string>& problems) {
    std::string message = "Nothing was imported.";
    for (const auto& p : problems) message += " " + p;
    message += " Split or fix these files, or leave them out, then import again.";
    return fail(message);
}

}  // namespace

// Every file is checked before any is written: an import that stopped half-way would leave the
// user to find out which notes came in and which did not.
Result<std::vector<std::string>> import_external_markdown_files(const std::string& vault_root,
                                                                const std::string& dest_parent_relative,
                                                                const std::vector<std::string>& source_paths) {
    QS_TRY(dest, resolve_parent_folder(vault_root, dest_parent_relative, kDestinationMessages));
    std::vector<ImportSource> sources;
    std::vector<std::string> problems;
    for (const auto& path : source_paths) {
        auto source = import_source(path);
        if (!source) continue;
        if (!source->problem) {
            auto text = import_text(*source);
            if (!text.ok()) source->problem = text.error();
        }
        if (source->problem) problems.push_back(*source->problem);
        sources.push_back(std::move(*source));
    }
    if (!problems.empty()) QS_CHECK(refuse_all(problems));
    ImportedNotes notes(dest.root, dest.normalized);
    for (const auto& source : sources) {
        auto text = import_text(source);
        if (!text.ok()) {
            (void)notes.finish();
            return std::move(text).take_error();
        }
        QS_CHECK(notes.add(source.name, std::move(text).value()));
    }
    return notes.finish();
}

Result<std::vector<std::string>> import_pasted_markdown_files(const std::string& vault_root,
                                                              const std::string& dest_parent_relative,
                                                              const std::vector<PastedMarkdownFile>& files) {
    QS_TRY(dest, resolve_parent_folder(vault_root, dest_parent_relative, kDestinationMessages));
    std::vector<std::string> problems;
    for (const auto& file : files) {
        const std::string name = pasted_note_name(file.file_name);
        if (auto problem = control_character_problem(name)) problems.push_back(*problem);
        else if (auto problem = note_length_problem(file.content, quoted_name(name))) problems.push_back(*problem);
    }
    if (!problems.empty()) QS_CHECK(refuse_all(problems));
    ImportedNotes notes(dest.root, dest.normalized);
    for (const auto& file : files) QS_CHECK(notes.add(pasted_note_name(file.file_name), file.content));
    return notes.finish();
}

}  // namespace qs
