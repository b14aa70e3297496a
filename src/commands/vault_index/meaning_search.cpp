#include "commands/vault_index/meaning_search.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "commands/vault_index/column_read.h"
#include "commands/vault_index/embedding_text.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/recency_boost.h"
#include "commands/vault_index/vault_index_db.h"

namespace qs {
namespace {

struct StoredRow {
    std::string id, embedding, metadata, updated_at;
};

struct Scored {
    bool kept = false;
    double score = 0;
};

Scored score_row(const StoredRow& row, const std::vector<double>& query, std::int64_t now) {
    Scored out;
    if (!metadata_is_searchable(row.metadata)) return out;
    std::array<double, kEmbeddingLength> stored;
    if (!parse_number_array_exact(row.embedding, stored.data(), stored.size())) return out;
    double dot = 0;
    for (std::size_t i = 0; i < kEmbeddingLength; ++i) dot += query[i] * stored[i];
    out.kept = true;
    out.score = apply_recency_boost(dot, row.metadata, row.updated_at, now);
    return out;
}

// Parsing the stored vectors is most of a search's work, so it runs on worker threads while
// this thread goes on reading rows: rows go out in chunks, each chunk scores into its own slots,
// and the read order is kept for the stable sort.
class ParallelScorer {
public:
    ParallelScorer(const std::vector<double>& query, std::int64_t now) : m_query(query), m_now(now) {
        unsigned hw = std::thread::hardware_concurrency();
        m_workers = hw > 1 ? hw - 1 : 0;
    }
    ~ParallelScorer() { finish(); }

    void add(StoredRow row) {
        m_current.push_back(std::move(row));
        if (m_current.size() >= kChunkRows) flush();
    }

    // Scores what is left and returns every row's score in read order.
    std::vector<std::pair<StoredRow, Scored>> results() {
        flush();
        finish();
        std::vector<std::pair<StoredRow, Scored>> out;
        for (auto& chunk : m_chunks)
            for (std::size_t i = 0; i < chunk->rows.size(); ++i)
                out.emplace_back(std::move(chunk->rows[i]), chunk->scores[i]);
        return out;
    }

private:
    static constexpr std::size_t kChunkRows = 256;
    struct Chunk {
        std::vector<StoredRow> rows;
        std::vector<Scored> scores;
    };

    void score(Chunk& chunk) const {
        chunk.scores.resize(chunk.rows.size());
        for (std::size_t i = 0; i < chunk.rows.size(); ++i) chunk.scores[i] = score_row(chunk.rows[i], m_query, m_now);
    }

    void flush() {
        if (m_current.empty()) return;
        auto chunk = std::make_unique<Chunk>();
        chunk->rows = std::move(m_current);
        m_current.clear();
        Chunk* raw = chunk.get();
        m_chunks.push_back(std::move(chunk));
        if (m_workers == 0) return score(*raw);
        if (m_threads.size() < m_workers) m_threads.emplace_back([this] { work(); });
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(raw);
        }
        m_ready.notify_one();
    }

    void work() {
        for (;;) {
            Chunk* chunk;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return m_done || !m_queue.empty(); });
                if (m_queue.empty()) return;
                chunk = m_queue.front();
                m_queue.pop_front();
            }
            score(*chunk);
        }
    }

    void finish() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ready.notify_all();
        for (auto& t : m_threads) t.join();
        m_threads.clear();
    }

    const std::vector<double>& m_query;
    std::int64_t m_now;
    unsigned m_workers;
    std::vector<StoredRow> m_current;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Chunk*> m_queue;
    bool m_done = false;
};

}  // namespace

Result<std::vector<VaultSearchHit>> search_vault_by_embedding(const std::string& vault_root,
                                                              const std::string& query_embedding_json,
                                                              const std::optional<std::uint32_t>& limit) {
    auto parsed = parse_number_array(query_embedding_json);
    if (!parsed.ok()) return fail("Invalid query embedding JSON: " + parsed.error());
    const std::vector<double>& query = *parsed;
    if (query.size() != kEmbeddingLength)
        return fail("Query embedding must have length " + std::to_string(kEmbeddingLength) + " (got " +
                    std::to_string(query.size()) + ").");
    if (!std::all_of(query.begin(), query.end(), [](double v) { return std::isfinite(v); }))
        return fail("Query embedding values must be finite.");

    QS_TRY(db, open_migrated_vault_index(vault_root));
    std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto stmt = db.prepare(
        "SELECT id, embedding, metadata, updated_at FROM documents WHERE embedding IS NOT NULL AND embedding <> ''");
    if (!stmt.ok()) return fail("Could not query embeddings: " + stmt.error());
    ParallelScorer scorer(query, now);
    bool first = true;
    for (;;) {
        auto step = stmt->step();
        if (!step.ok()) {
            if (first) return fail("Could not query embeddings: " + step.error());
            return std::move(step).take_error();
        }
        first = false;
        if (!*step) break;
        QS_TRY(id, text_column(*stmt, 0, "id"));
        QS_TRY(embedding, text_column(*stmt, 1, "embedding"));
        QS_TRY(metadata, text_column(*stmt, 2, "metadata"));
        QS_TRY(updated_at, text_column(*stmt, 3, "updated_at"));
        scorer.add({std::move(id), std::move(embedding), std::move(metadata), std::move(updated_at)});
    }

    std::vector<VaultSearchHit> hits;
    for (auto& [row, scored] : scorer.results())
        if (scored.kept) hits.push_back({std::move(row.id), scored.score});
    sort_hits_by_score(hits);
    std::size_t keep = effective_limit(limit, 40);
    if (hits.size() > keep) hits.resize(keep);
    return hits;
}

}  // namespace qs
