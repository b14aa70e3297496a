#include "commands/vault_index/meaning_search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "commands/vault_index/embedding_text.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/recency_boost.h"
#include "commands/vault_index/search_snapshot.h"
#include "commands/vault_index/vault_index_db.h"
#include "commands/vault/vault_paths.h"
#include "support/parallel_for.h"

namespace qs {
namespace {

// The texts of a run of rows, back to back in one buffer that is filled by the reading thread
// and handed to a scoring thread whole: one allocation per run instead of four per row.
struct RowBatch {
    struct Row {
        std::uint32_t id, id_size, embedding, embedding_size, metadata, metadata_size, updated_at, updated_at_size;
    };
    std::string text;
    std::vector<Row> rows;

    std::string_view view(std::uint32_t offset, std::uint32_t size) const { return {text.data() + offset, size}; }
    void add(std::string_view id, std::string_view embedding, std::string_view metadata, std::string_view updated_at) {
        Row row{};
        row.id = append(id, row.id_size);
        row.embedding = append(embedding, row.embedding_size);
        row.metadata = append(metadata, row.metadata_size);
        row.updated_at = append(updated_at, row.updated_at_size);
        rows.push_back(row);
    }
    void clear() {
        text.clear();
        rows.clear();
    }

private:
    std::uint32_t append(std::string_view part, std::uint32_t& size) {
        auto offset = static_cast<std::uint32_t>(text.size());
        text.append(part);
        size = static_cast<std::uint32_t>(part.size());
        return offset;
    }
};

// A batch's outcome: the notes it keeps, in read order, with their scores.
using BatchHits = std::vector<VaultSearchHit>;

void score_batch(const RowBatch& batch, const std::vector<double>& query, std::int64_t now, BatchHits& hits) {
    std::array<double, kEmbeddingLength> stored;
    for (const auto& row : batch.rows) {
        std::string_view metadata = batch.view(row.metadata, row.metadata_size);
        if (!metadata_is_searchable(metadata)) continue;
        if (!parse_number_array_exact(batch.view(row.embedding, row.embedding_size), stored.data(), stored.size()))
            continue;
        double dot = 0;
        for (std::size_t i = 0; i < kEmbeddingLength; ++i) dot += query[i] * stored[i];
        double score = apply_recency_boost(dot, metadata, batch.view(row.updated_at, row.updated_at_size), now);
        hits.push_back({std::string(batch.view(row.id, row.id_size)), score});
    }
}

// Parsing the stored vectors is most of a search's work, so it runs on worker threads while
// this thread goes on reading rows. Batches go out in read order and each scores into its own
// slot, so the order is kept for the stable sort; a scored batch's buffer comes back for reuse,
// so memory stays at a few batches whatever the vault's size.
class ParallelScorer {
public:
    ParallelScorer(const std::vector<double>& query, std::int64_t now) : m_query(query), m_now(now) {
        unsigned hw = std::thread::hardware_concurrency();
        m_workers = hw > 1 ? hw - 1 : 0;
        m_current = take_buffer();
    }
    ~ParallelScorer() { finish(); }

    void add(std::string_view id, std::string_view embedding, std::string_view metadata, std::string_view updated_at) {
        m_current->add(id, embedding, metadata, updated_at);
        if (m_current->text.size() >= kBatchBytes) flush();
    }

    // Scores what is left and returns the kept notes in read order.
    std::vector<VaultSearchHit> results() {
        flush();
        finish();
        std::size_t total = 0;
        for (const auto& slot : m_slots) total += slot->size();
        std::vector<VaultSearchHit> out;
        out.reserve(total);
        for (auto& slot : m_slots) std::move(slot->begin(), slot->end(), std::back_inserter(out));
        return out;
    }

private:
    // About half a megabyte of text: large enough that hand-overs are rare, small enough to
    // stay in a core's cache while it is scored.
    static constexpr std::size_t kBatchBytes = 512 * 1024;

    struct Job {
        std::unique_ptr<RowBatch> batch;
        BatchHits* hits;
    };

    std::unique_ptr<RowBatch> take_buffer() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_spare.empty()) {
                auto batch = std::move(m_spare.back());
                m_spare.pop_back();
                return batch;
            }
        }
        auto batch = std::make_unique<RowBatch>();
        batch->text.reserve(kBatchBytes + 16 * 1024);
        return batch;
    }

    void flush() {
        if (m_current->rows.empty()) return;
        m_slots.push_back(std::make_unique<BatchHits>());
        BatchHits* hits = m_slots.back().get();
        if (m_workers == 0) {
            score_batch(*m_current, m_query, m_now, *hits);
            m_current->clear();
            return;
        }
        if (m_threads.size() < m_workers) m_threads.emplace_back([this] { work(); });
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back({std::move(m_current), hits});
        }
        m_ready.notify_one();
        m_current = take_buffer();
    }

    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return m_done || !m_queue.empty(); });
                if (m_queue.empty()) return;
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            score_batch(*job.batch, m_query, m_now, *job.hits);
            job.batch->clear();
            std::lock_guard lock(m_mutex);
            m_spare.push_back(std::move(job.batch));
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
    std::unique_ptr<RowBatch> m_current;
    std::vector<std::unique_ptr<BatchHits>> m_slots;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Job> m_queue;
    std::vector<std::unique_ptr<RowBatch>> m_spare;
    bool m_done = false;
};

Result<std::vector<double>> read_query_embedding(const std::string& query_embedding_json) {
    auto parsed = parse_number_array(query_embedding_json);
    if (!parsed.ok()) return fail("Invalid query embedding JSON: " + parsed.error());
    std::vector<double> query = std::move(parsed).value();
    if (query.size() != kEmbeddingLength)
        return fail("Query embedding must have length " + std::to_string(kEmbeddingLength) + " (got " +
                    std::to_string(query.size()) + ").");
    if (!std::all_of(query.begin(), query.end(), [](double v) { return std::isfinite(v); }))
        return fail("Query embedding values must be finite.");
    return query;
}

std::atomic<std::int64_t> g_fixed_now{0};

std::int64_t now_seconds() {
    if (std::int64_t fixed = g_fixed_now.load()) return fixed;
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Reads every row afresh; the reference for the snapshot and the way for a vault past its cap.
Result<std::vector<VaultSearchHit>> stream_meaning_hits(sqlite::Database& db, const std::vector<double>& query,
                                                        std::int64_t now) {
    // Rows without a vector are skipped here rather than in the SQL: a condition on the column
    // would make SQLite read each vector twice.
    auto stmt = db.prepare("SELECT id, embedding, metadata, updated_at FROM documents");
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
        int embedding_type = stmt->column_type(1);
        if (embedding_type == SQLITE_NULL || (embedding_type == SQLITE_TEXT && stmt->column_text_view(1).empty()))
            continue;
        QS_TRY(id, stmt->strict_text_view(0));
        QS_TRY(embedding, stmt->strict_text_view(1));
        QS_TRY(metadata, stmt->strict_text_view(2));
        QS_TRY(updated_at, stmt->strict_text_view(3));
        scorer.add(id, embedding, metadata, updated_at);
    }
    std::vector<VaultSearchHit> hits = scorer.results();
    sort_hits_by_score(hits);
    return hits;
}

// The same scores from memory: one dot product per note, summed in the same order and from the
// same doubles as the streaming reader, then the best `keep` in the stable order of the sort.
std::vector<VaultSearchHit> snapshot_meaning_hits(const MeaningSnapshot& snap, const std::vector<double>& query,
                                                  std::int64_t now, std::size_t keep) {
    const std::size_t n = snap.ids.size();
    std::vector<double> scores(n);
    parallel_for(n, [&](std::size_t k) {
        double dot = 0;
        if (snap.is_wide[k]) {
            const double* v = snap.wide.data() + std::size_t(snap.slot[k]) * kEmbeddingLength;
            for (std::size_t i = 0; i < kEmbeddingLength; ++i) dot += query[i] * v[i];
        } else {
            const float* v = snap.narrow.data() + std::size_t(snap.slot[k]) * kEmbeddingLength;
            for (std::size_t i = 0; i < kEmbeddingLength; ++i) dot += query[i] * static_cast<double>(v[i]);
        }
        scores[k] = apply_recency_boost(dot, snap.recency[k], now);
    }, 256);
    std::vector<std::uint32_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<std::uint32_t>(k);
    // Finite scores first, best first; ties (and non-finite scores) keep table order: the same
    // order as the stable sort of the streaming reader.
    auto before = [&](std::uint32_t a, std::uint32_t b) {
        bool fa = std::isfinite(scores[a]), fb = std::isfinite(scores[b]);
        if (fa != fb) return fa;
        if (fa && scores[a] != scores[b]) return scores[a] > scores[b];
        return a < b;
    };
    keep = std::min(keep, n);
    std::partial_sort(order.begin(), order.begin() + long(keep), order.end(), before);
    std::vector<VaultSearchHit> hits;
    hits.reserve(keep);
    for (std::size_t k = 0; k < keep; ++k) hits.push_back({snap.ids[order[k]], scores[order[k]]});
    return hits;
}

}  // namespace

void set_search_clock_for_tests(std::optional<std::int64_t> now) { g_fixed_now.store(now.value_or(0)); }

Result<std::vector<VaultSearchHit>> search_vault_by_embedding_streaming(const std::string& vault_root,
                                                                        const std::string& query_embedding_json,
                                                                        const std::optional<std::uint32_t>& limit) {
    QS_TRY(query, read_query_embedding(query_embedding_json));
    QS_TRY(db, open_migrated_vault_index(vault_root));
    QS_TRY(hits, stream_meaning_hits(db, query, now_seconds()));
    std::size_t keep = effective_limit(limit, 40);
    if (hits.size() > keep) hits.resize(keep);
    return hits;
}

Result<std::vector<VaultSearchHit>> search_vault_by_embedding(const std::string& vault_root,
                                                              const std::string& query_embedding_json,
                                                              const std::optional<std::uint32_t>& limit) {
    QS_TRY(query, read_query_embedding(query_embedding_json));
    QS_TRY(db, open_migrated_vault_index(vault_root));
    std::int64_t now = now_seconds();
    std::size_t keep = effective_limit(limit, 40);
    QS_TRY(root, resolve_vault_root(vault_root));
    if (auto snap = meaning_snapshot(root)) return snapshot_meaning_hits(*snap, query, now, keep);
    QS_TRY(hits, stream_meaning_hits(db, query, now));
    if (hits.size() > keep) hits.resize(keep);
    return hits;
}

}  // namespace qs
