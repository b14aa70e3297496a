#include "commands/vault_index/search_snapshot.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <thread>

#include "commands/vault_index/embedding_text.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/vault_index_db.h"
#include "support/parallel_for.h"
#include "support/sqlite_db.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

namespace fs = std::filesystem;

// A few vaults at most: a user has one open, tests and a second window a few more.
constexpr std::size_t kMaxCachedVaults = 4;

template <class Snapshot>
struct Kept {
    std::shared_ptr<const Snapshot> snapshot;
    std::optional<std::int64_t> version;  // data_version the snapshot (or the refusal) was read at
    bool too_large = false;
};

struct VaultCache {
    sqlite::Database db;
    dev_t device = 0;
    ino_t inode = 0;
    Kept<MeaningSnapshot> meaning;
    Kept<KeywordSnapshot> keyword;
};

std::mutex g_mutex;
std::map<std::string, VaultCache> g_caches;

// The cache entry of the index file, with a connection of its own on the file that is there now.
VaultCache* cache_for(const fs::path& root) {
    fs::path file = root / kVaultIndexFolder / kVaultIndexFile;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return nullptr;
    auto it = g_caches.find(file.string());
    if (it != g_caches.end() && (it->second.device != st.st_dev || it->second.inode != st.st_ino)) {
        g_caches.erase(it);
        it = g_caches.end();
    }
    if (it == g_caches.end()) {
        if (g_caches.size() >= kMaxCachedVaults) g_caches.erase(g_caches.begin());
        auto db = sqlite::Database::open(file.string());
        if (!db.ok()) return nullptr;
        VaultCache cache;
        cache.db = std::move(db).value();
        cache.device = st.st_dev;
        cache.inode = st.st_ino;
        it = g_caches.emplace(file.string(), std::move(cache)).first;
    }
    return &it->second;
}

// Runs `read` for the cache's kept snapshot inside one read transaction that first learns
// whether the file changed since the snapshot was read.
template <class Snapshot, class Read>
std::shared_ptr<const Snapshot> current(const fs::path& root, Kept<Snapshot> VaultCache::*member, Read read) {
    std::lock_guard lock(g_mutex);
    VaultCache* cache = cache_for(root);
    if (!cache) return nullptr;
    auto tx = sqlite::Transaction::begin(cache->db);
    if (!tx.ok()) return nullptr;
    // The first read takes the shared lock; only then does data_version tell about the file as
    // this transaction sees it.
    auto probe = cache->db.query_int64("SELECT count(*) FROM (SELECT 1 FROM documents LIMIT 1)");
    if (!probe.ok()) return nullptr;
    auto version = cache->db.query_int64("PRAGMA data_version");
    if (!version.ok()) return nullptr;
    Kept<Snapshot>& kept = cache->*member;
    if (kept.version == *version) return kept.too_large ? nullptr : kept.snapshot;

    kept = {};
    std::optional<Snapshot> fresh = read(cache->db);
    if (!tx->commit().ok()) return nullptr;
    kept.version = *version;
    if (!fresh) {
        kept.too_large = true;
        return nullptr;
    }
    kept.snapshot = std::make_shared<const Snapshot>(std::move(*fresh));
    return kept.snapshot;
}

bool is_blank_vector(const sqlite::Statement& stmt) {
    int type = stmt.column_type(1);
    return type == SQLITE_NULL || (type == SQLITE_TEXT && stmt.column_text_view(1).empty());
}

std::optional<MeaningSnapshot> read_meaning(sqlite::Database& db) {
    auto stmt = db.prepare("SELECT id, embedding, metadata, updated_at FROM documents");
    if (!stmt.ok()) return std::nullopt;
    // The rows are copied out first and parsed on every core: parsing the vectors is most of the
    // work, and a snapshot is read again after every change to the index.
    struct Row {
        std::string id, embedding, metadata, updated_at;
        std::vector<double> values;
        bool usable = false, narrow = false;
    };
    std::vector<Row> rows;
    std::size_t text_bytes = 0;
    for (;;) {
        auto step = stmt->step();
        if (!step.ok()) return std::nullopt;
        if (!*step) break;
        if (is_blank_vector(*stmt)) continue;
        auto id = stmt->strict_text_view(0);
        auto embedding = stmt->strict_text_view(1);
        auto metadata = stmt->strict_text_view(2);
        auto updated_at = stmt->strict_text_view(3);
        if (!id.ok() || !embedding.ok() || !metadata.ok() || !updated_at.ok()) return std::nullopt;
        text_bytes += id->size() + embedding->size() + metadata->size() + updated_at->size();
        if (text_bytes > 2 * kSearchSnapshotCapBytes) return std::nullopt;
        rows.push_back({std::string(*id), std::string(*embedding), std::string(*metadata), std::string(*updated_at), {}});
    }
    parallel_for(rows.size(), [&](std::size_t i) {
        Row& row = rows[i];
        if (!metadata_is_searchable(row.metadata)) return;
        row.values.resize(kEmbeddingLength);
        if (!parse_number_array_exact(row.embedding, row.values.data(), row.values.size())) return;
        row.usable = true;
        row.narrow = std::all_of(row.values.begin(), row.values.end(),
                                 [](double v) { return static_cast<double>(static_cast<float>(v)) == v; });
        std::string().swap(row.embedding);
    }, 64);

    MeaningSnapshot snap;
    for (Row& row : rows) {
        if (!row.usable) continue;
        snap.ids.push_back(std::move(row.id));
        snap.recency.push_back(recency_facts(row.metadata, row.updated_at));
        snap.is_wide.push_back(!row.narrow);
        if (row.narrow) {
            snap.slot.push_back(static_cast<std::uint32_t>(snap.narrow.size() / kEmbeddingLength));
            for (double v : row.values) snap.narrow.push_back(static_cast<float>(v));
        } else {
            snap.slot.push_back(static_cast<std::uint32_t>(snap.wide.size() / kEmbeddingLength));
            snap.wide.insert(snap.wide.end(), row.values.begin(), row.values.end());
        }
        std::vector<double>().swap(row.values);
        snap.bytes += snap.ids.back().size() + sizeof(RecencyFacts) + sizeof(std::uint32_t) +
                      (row.narrow ? sizeof(float) : sizeof(double)) * kEmbeddingLength;
        if (snap.bytes > kSearchSnapshotCapBytes) return std::nullopt;
    }
    return snap;
}

std::optional<KeywordSnapshot> read_keyword(sqlite::Database& db) {
    auto stmt = db.prepare("SELECT id, metadata, body_text FROM documents");
    if (!stmt.ok()) return std::nullopt;
    KeywordSnapshot snap;
    for (;;) {
        auto step = stmt->step();
        if (!step.ok()) return std::nullopt;
        if (!*step) break;
        auto id = stmt->strict_text_view(0);
        auto metadata = stmt->strict_text_view(1);
        auto body = stmt->strict_text_view(2);
        if (!id.ok() || !metadata.ok() || !body.ok()) return std::nullopt;
        if (!metadata_is_searchable(*metadata)) continue;
        KeywordSnapshot::Note note;
        note.id = std::string(*id);
        note.from_file = trim_white_space(*body).empty();
        if (!note.from_file) note.lowered_text = std::string(*body);
        snap.bytes += 2 * note.id.size() + note.lowered_text.size() + sizeof(note);
        if (snap.bytes > kSearchSnapshotCapBytes) return std::nullopt;
        snap.notes.push_back(std::move(note));
    }
    // Lower-casing is the bulk of a cold read; the notes are independent.
    parallel_for(snap.notes.size(), [&](std::size_t i) {
        auto& note = snap.notes[i];
        note.lowered_id = lower_case(note.id);
        if (!note.from_file) note.lowered_text = lower_case(note.lowered_text);
    });
    return snap;
}

}  // namespace

std::shared_ptr<const MeaningSnapshot> meaning_snapshot(const fs::path& canonical_root) {
    return current<MeaningSnapshot>(canonical_root, &VaultCache::meaning, read_meaning);
}

std::shared_ptr<const KeywordSnapshot> keyword_snapshot(const fs::path& canonical_root) {
    return current<KeywordSnapshot>(canonical_root, &VaultCache::keyword, read_keyword);
}

void clear_search_snapshots() {
    std::lock_guard lock(g_mutex);
    g_caches.clear();
}

}  // namespace qs
