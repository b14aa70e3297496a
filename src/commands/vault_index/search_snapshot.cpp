#include "commands/vault_index/search_snapshot.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "commands/vault_index/embedding_text.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/row_batches.h"
#include "commands/vault_index/vault_index_db.h"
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

// Reads every row of `sql` on this thread and hands the rows to `pipeline`, the way the streaming
// readers read them. The columns' storage classes are checked here; whether their bytes are text
// is checked by the workers, which see every byte anyway. False when a value is not text, or when
// the rows' texts pass `max_bytes` (a snapshot of them could not fit under the cap).
template <class Out, class Skip>
bool feed_rows(sqlite::Database& db, const char* sql, BatchPipeline<Out>& pipeline, std::size_t max_bytes, Skip skip) {
    auto stmt = db.prepare(sql);
    if (!stmt.ok()) return false;
    const int columns = stmt->column_count();
    std::size_t bytes = 0;
    std::array<std::string_view, 4> values;
    for (;;) {
        auto step = stmt->step();
        if (!step.ok()) return false;
        if (!*step) return true;
        if (skip(*stmt)) continue;
        for (int c = 0; c < columns; ++c) {
            if (stmt->column_type(c) != SQLITE_TEXT) return false;
            values[std::size_t(c)] = stmt->column_text_view(c);
            bytes += values[std::size_t(c)].size();
        }
        if (bytes > max_bytes) return false;
        if (columns == 3) pipeline.add({values[0], values[1], values[2]});
        else pipeline.add({values[0], values[1], values[2], values[3]});
    }
}

enum { kMeaningId, kMeaningEmbedding, kMeaningMetadata, kMeaningUpdatedAt };

// One batch of notes with vectors, parsed: the notes it keeps in read order, each vector in
// `narrow` or `wide` in that order.
struct MeaningPart {
    std::vector<std::string> ids;
    std::vector<RecencyFacts> recency;
    std::vector<bool> is_wide;
    std::vector<float> narrow;
    std::vector<double> wide;
    bool faulty = false;
};

void parse_meaning_batch(const RowBatch& batch, MeaningPart& part) {
    const std::size_t rows = batch.rows();
    // Each worker parses into a buffer of its own that lives as long as the thread, so the
    // parse does not touch new memory for every batch.
    thread_local std::vector<double> parsed;
    parsed.resize(rows * kEmbeddingLength);
    std::vector<std::uint8_t> kind(rows, 0);  // 0: not kept, 1: narrow, 2: wide
    std::size_t narrow = 0, wide = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        std::string_view embedding = batch.at(r, kMeaningEmbedding);
        std::string_view metadata = batch.at(r, kMeaningMetadata);
        if (!is_valid_utf8(batch.at(r, kMeaningId)) || !is_valid_utf8(metadata) ||
            !is_valid_utf8(batch.at(r, kMeaningUpdatedAt))) {
            part.faulty = true;
            return;
        }
        double* values = parsed.data() + r * kEmbeddingLength;
        // A vector that parses is plain ASCII, so only the others need the text check.
        if (!metadata_is_searchable(metadata) || !parse_number_array_exact(embedding, values, kEmbeddingLength)) {
            if (!is_valid_utf8(embedding)) {
                part.faulty = true;
                return;
            }
            continue;
        }
        bool exact = std::all_of(values, values + kEmbeddingLength,
                                 [](double v) { return static_cast<double>(static_cast<float>(v)) == v; });
        kind[r] = exact ? 1 : 2;
        ++(exact ? narrow : wide);
    }
    part.narrow.reserve(narrow * kEmbeddingLength);
    part.wide.reserve(wide * kEmbeddingLength);
    part.ids.reserve(narrow + wide);
    part.recency.reserve(narrow + wide);
    for (std::size_t r = 0; r < rows; ++r) {
        if (!kind[r]) continue;
        const double* values = parsed.data() + r * kEmbeddingLength;
        part.ids.emplace_back(batch.at(r, kMeaningId));
        part.recency.push_back(recency_facts(batch.at(r, kMeaningMetadata), batch.at(r, kMeaningUpdatedAt)));
        part.is_wide.push_back(kind[r] == 2);
        if (kind[r] == 1)
            for (std::size_t i = 0; i < kEmbeddingLength; ++i) part.narrow.push_back(static_cast<float>(values[i]));
        else
            part.wide.insert(part.wide.end(), values, values + kEmbeddingLength);
    }
}

std::optional<MeaningSnapshot> read_meaning(sqlite::Database& db) {
    BatchPipeline<MeaningPart> pipeline(4, parse_meaning_batch);
    if (!feed_rows(db, "SELECT id, embedding, metadata, updated_at FROM documents", pipeline,
                   2 * kSearchSnapshotCapBytes, is_blank_vector))
        return std::nullopt;
    std::vector<std::unique_ptr<MeaningPart>> parts = pipeline.results();

    MeaningSnapshot snap;
    std::size_t notes = 0;
    for (const auto& part : parts) {
        if (part->faulty) return std::nullopt;
        notes += part->ids.size();
    }
    snap.ids.reserve(notes);
    snap.recency.reserve(notes);
    snap.vectors.reserve(notes);
    for (auto& part : parts) {
        const float* narrow = part->narrow.data();
        const double* wide = part->wide.data();
        for (std::size_t j = 0; j < part->ids.size(); ++j) {
            snap.bytes += part->ids[j].size() + sizeof(std::string) + sizeof(RecencyFacts) + sizeof(MeaningSnapshot::Vector);
            snap.ids.push_back(std::move(part->ids[j]));
            snap.recency.push_back(part->recency[j]);
            MeaningSnapshot::Vector& where = snap.vectors.emplace_back();
            if (part->is_wide[j]) {
                where.wide = wide;
                wide += kEmbeddingLength;
            } else {
                where.narrow = narrow;
                narrow += kEmbeddingLength;
            }
        }
        snap.bytes += part->narrow.size() * sizeof(float) + part->wide.size() * sizeof(double);
        if (snap.bytes > kSearchSnapshotCapBytes) return std::nullopt;
        if (!part->narrow.empty()) snap.narrow_blocks.push_back(std::move(part->narrow));
        if (!part->wide.empty()) snap.wide_blocks.push_back(std::move(part->wide));
    }
    return snap;
}

enum { kKeywordId, kKeywordMetadata, kKeywordBody };

struct KeywordPart {
    std::vector<KeywordSnapshot::Note> notes;
    bool faulty = false;
};

void lower_keyword_batch(const RowBatch& batch, KeywordPart& part) {
    for (std::size_t r = 0; r < batch.rows(); ++r) {
        std::string_view id = batch.at(r, kKeywordId);
        std::string_view metadata = batch.at(r, kKeywordMetadata);
        std::string_view body = batch.at(r, kKeywordBody);
        if (!is_valid_utf8(id) || !is_valid_utf8(metadata) || !is_valid_utf8(body)) {
            part.faulty = true;
            return;
        }
        if (!metadata_is_searchable(metadata)) continue;
        KeywordSnapshot::Note& note = part.notes.emplace_back();
        note.id = std::string(id);
        note.lowered_id = lower_case(id);
        note.from_file = trim_white_space(body).empty();
        if (!note.from_file) note.lowered_text = lower_case(body);
    }
}

std::optional<KeywordSnapshot> read_keyword(sqlite::Database& db) {
    BatchPipeline<KeywordPart> pipeline(3, lower_keyword_batch);
    if (!feed_rows(db, "SELECT id, metadata, body_text FROM documents", pipeline, 2 * kSearchSnapshotCapBytes,
                   [](const sqlite::Statement&) { return false; }))
        return std::nullopt;
    std::vector<std::unique_ptr<KeywordPart>> parts = pipeline.results();
    KeywordSnapshot snap;
    std::size_t notes = 0;
    for (const auto& part : parts) {
        if (part->faulty) return std::nullopt;
        notes += part->notes.size();
    }
    snap.notes.reserve(notes);
    for (auto& part : parts)
        for (auto& note : part->notes) {
            snap.bytes += note.id.size() + note.lowered_id.size() + note.lowered_text.size() + sizeof(note);
            if (snap.bytes > kSearchSnapshotCapBytes) return std::nullopt;
            snap.notes.push_back(std::move(note));
        }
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
