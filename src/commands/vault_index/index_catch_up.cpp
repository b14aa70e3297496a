#include "commands/vault_index/index_catch_up.h"

#include <time.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "commands/vault_index/index_batches.h"
#include "commands/vault_index/note_indexing.h"

namespace qs {

FileStamp FileStamp::of(const struct stat& st) {
    return FileStamp{true,
                     st.st_dev,
                     st.st_ino,
                     static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

std::int64_t FileStamp::latest_second() const { return std::max(modified_ns, changed_ns) / 1000000000; }

namespace {

constexpr std::size_t kCatchUpBatch = 512;

// `updated_at` as SQLite's datetime('now') writes it, in UTC, as seconds since the epoch; no
// value for anything else.
std::optional<std::int64_t> stored_second(std::string_view text) {
    struct tm tm {};
    if (text.size() < 19) return std::nullopt;
    std::string copy(text.substr(0, 19));
    const char* end = ::strptime(copy.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    if (!end || *end != '\0') return std::nullopt;
    return static_cast<std::int64_t>(::timegm(&tm));
}

struct StoredRow {
    std::string updated_at;
    bool seen = false;
};

// Read from the two indexes that hold these columns, so that the rows' long texts and vectors
// are never touched.
Result<std::unordered_map<std::string, StoredRow>> stored_rows(sqlite::Database& db) {
    std::unordered_map<std::int64_t, std::string> updated;
    QS_TRY(times, db.prepare("SELECT rowid, updated_at FROM documents INDEXED BY idx_documents_updated_at"));
    QS_CHECK(sqlite::each_row(times, [&]() -> Status {
        updated.emplace(times.column_int64(0), times.column_text(1));
        return ok_status();
    }));
    std::unordered_map<std::string, StoredRow> rows;
    rows.reserve(updated.size());
    QS_TRY(ids, db.prepare("SELECT id, rowid FROM documents"));
    QS_CHECK(sqlite::each_row(ids, [&]() -> Status {
        auto it = updated.find(ids.column_int64(1));
        rows.emplace(ids.column_text(0), StoredRow{it == updated.end() ? std::string() : std::move(it->second), false});
        return ok_status();
    }));
    return rows;
}

// What a note looked like when it was last found to match its row, or to be impossible to
// index, in this process: a note whose stamp and row are still the same need not be read again.
// Without it a note written in the same second as its row would be read at every listing.
struct Checked {
    FileStamp stamp;
    std::string updated_at;  // of the row it matched; empty for a note that could not be indexed
    bool unindexable = false;
};

struct CheckedNotes {
    std::mutex mutex;
    std::unordered_map<std::string, std::unordered_map<std::string, Checked>> by_vault;
};

CheckedNotes& checked_notes() {
    static CheckedNotes notes;
    return notes;
}

bool still_checked(const Checked& checked, const FileStamp& stamp, const StoredRow* row) {
    if (!(checked.stamp == stamp)) return false;
    if (checked.unindexable) return row == nullptr;
    return row && row->updated_at == checked.updated_at;
}

// A row the walk did not meet stays only while its path still resolves inside the vault to a
// regular file, as a rebuild's read needs. So a note gone, a note that became a folder, and one
// whose folder became a link leading out of the vault all lose their rows; one whose state
// cannot be looked at keeps it.
bool gone_from_disk(const VaultRoot& root, const std::string& id) {
    auto path = resolve_in_vault(root, id);
    if (!path.ok()) return true;
    struct stat st {};
    if (::stat(path->c_str(), &st) == 0) return !S_ISREG(st.st_mode);
    return errno == ENOENT || errno == ENOTDIR;
}

struct Candidate {
    std::string relative;
    FileStamp stamp;
    bool had_row;
};

}  // namespace

Status catch_up_with_disk(const VaultRoot& root, sqlite::Database& db, const std::vector<NoteOnDisk>& notes) {
    QS_TRY(rows, stored_rows(db));
    const std::string vault_key = root.canonical.native();
    std::vector<Candidate> candidates;
    {
        std::lock_guard lock(checked_notes().mutex);
        auto& checked = checked_notes().by_vault[vault_key];
        for (const NoteOnDisk& note : notes) {
            auto row = rows.find(note.relative);
            StoredRow* stored = row == rows.end() ? nullptr : &row->second;
            if (stored) stored->seen = true;
            auto known = checked.find(note.relative);
            if (note.stamp.known && known != checked.end()) {
                if (still_checked(known->second, note.stamp, stored)) continue;
                // Changed since this process last read it, whatever the row's time says: a row is
                // written after its read, and storing an embedding moves that time on again.
                if (!(known->second.stamp == note.stamp)) {
                    candidates.push_back({note.relative, note.stamp, stored != nullptr});
                    continue;
                }
            }
            if (stored && note.stamp.known) {
                auto second = stored_second(stored->updated_at);
                // A row holds the second its note's read began: a file last touched before that
                // second has not changed since.
                if (second && note.stamp.latest_second() < *second) continue;
            }
            candidates.push_back({note.relative, note.stamp, stored != nullptr});
        }
        if (checked.size() > notes.size()) {
            std::unordered_set<std::string_view> listed;
            for (const NoteOnDisk& note : notes) listed.insert(note.relative);
            std::erase_if(checked, [&](const auto& entry) { return !listed.count(entry.first); });
        }
    }
    // Rows the walk did not meet may still have their note: one below a folder link, which the
    // listing does not enter. One inside a folder the vault leaves out goes, as after a rebuild.
    std::vector<std::string> removals;
    for (const auto& [id, row] : rows)
        if (!row.seen && (lies_in_hidden_entry(id) || gone_from_disk(root, id))) removals.push_back(id);
    if (candidates.empty() && removals.empty()) return ok_status();

    std::unordered_map<std::string, Checked> learned;
    std::size_t next_removal = 0;
    for (std::size_t start = 0; start < candidates.size() || next_removal < removals.size(); start += kCatchUpBatch) {
        auto tx = sqlite::Transaction::begin(db, sqlite::TransactionMode::Immediate);
        if (!tx.ok()) return fail("Could not update vault index: " + tx.error());
        QS_TRY(remove, db.prepare("DELETE FROM documents WHERE id = ?1"));
        KeepingRowWriter writer(db);
        auto remove_row = [&](const std::string& id) -> Status {
            remove.reset();
            Status status = remove.bind(1, id).run();
            if (!status.ok()) return fail("Could not delete index row for " + id + ": " + status.error());
            return ok_status();
        };
        for (std::size_t n = 0; n < kCatchUpBatch && next_removal < removals.size(); ++n)
            QS_CHECK(remove_row(removals[next_removal++]));
        std::size_t end = std::min(candidates.size(), start + kCatchUpBatch);
        std::vector<std::string> batch;
        for (std::size_t i = start; i < end; ++i) batch.push_back(candidates[i].relative);
        QS_CHECK(prepare_rows_in_order(root, batch, [&](std::size_t i, PreparedRow& prepared) -> Status {
            const Candidate& candidate = candidates[start + i];
            if (!prepared.ok() || !prepared.value()) {
                // What cannot be indexed has no row, as after a rebuild; the listing goes on.
                if (candidate.had_row) QS_CHECK(remove_row(candidate.relative));
                learned[candidate.relative] = Checked{candidate.stamp, {}, true};
                return ok_status();
            }
            // Touched but not changed, or the same text under another root (a synced or moved
            // vault): the row keeps the embedding stored for it.
            QS_TRY(written, writer.write(*prepared.value()));
            learned[candidate.relative] = Checked{candidate.stamp, std::move(written.updated_at), false};
            return ok_status();
        }));
        Status committed = tx->commit();
        if (!committed.ok()) return fail("Could not update vault index: " + committed.error());
    }
    std::lock_guard lock(checked_notes().mutex);
    auto& checked = checked_notes().by_vault[vault_key];
    for (auto& [id, entry] : learned)
        if (entry.stamp.known) checked[id] = std::move(entry);
    return ok_status();
}

}  // namespace qs
