#include "commands/vault_index/meaning_search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <string_view>

#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/embedding_dot.h"
#include "commands/vault_index/embedding_text.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/recency_boost.h"
#include "commands/vault_index/row_batches.h"
#include "commands/vault_index/search_snapshot.h"
#include "commands/vault_index/vault_index_db.h"
#include "support/worker_pool.h"

namespace qs {
namespace {

// A batch's outcome: the notes it keeps, in read order, with their scores.
using BatchHits = std::vector<VaultSearchHit>;

// Columns of the rows handed to the scoring threads.
enum { kId, kEmbedding, kMetadata, kUpdatedAt, kColumns };

void score_batch(const RowBatch& batch, const std::vector<double>& query, std::int64_t now, BatchHits& hits) {
    std::array<double, kEmbeddingLength> stored;
    for (std::size_t r = 0; r < batch.rows(); ++r) {
        std::string_view metadata = batch.at(r, kMetadata);
        if (!metadata_is_searchable(metadata)) continue;
        if (!parse_number_array_exact(batch.at(r, kEmbedding), stored.data(), stored.size())) continue;
        double score =
            apply_recency_boost(embedding_dot(query.data(), stored.data()), metadata, batch.at(r, kUpdatedAt), now);
        hits.push_back({std::string(batch.at(r, kId)), score});
    }
}

}  // namespace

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

#ifdef QS_TESTING
std::atomic<std::int64_t> test_seams::search_clock{0};
#endif

std::int64_t search_clock_seconds() {
    QS_TEST_SEAM(if (std::int64_t fixed = test_seams::search_clock.load()) return fixed);
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Result<std::vector<VaultSearchHit>> stream_meaning_hits(sqlite::Database& db, const std::vector<double>& query,
                                                        std::int64_t now) {
    // Rows without a vector are skipped here rather than in the SQL: a condition on the column
    // would make SQLite read each vector twice.
    auto stmt = db.prepare("SELECT id, embedding, metadata, updated_at FROM documents");
    if (!stmt.ok()) return fail("Could not query embeddings: " + stmt.error());
    // Parsing the stored vectors is most of a search's work, so it runs on the other cores while
    // this thread goes on reading rows.
    BatchPipeline<BatchHits> scorer(
        kColumns, [&](const RowBatch& batch, BatchHits& hits) { score_batch(batch, query, now, hits); });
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
        scorer.add({id, embedding, metadata, updated_at});
    }
    std::vector<VaultSearchHit> hits;
    for (auto& batch_hits : scorer.results())
        std::move(batch_hits->begin(), batch_hits->end(), std::back_inserter(hits));
    sort_hits_by_score(hits);
    return hits;
}

namespace {

// Finite scores first, best first; ties (and non-finite scores) keep table order: the same
// order as the stable sort of the streaming reader. A total order, so the best of each range
// merged give the best of all.
struct BestFirst {
    const std::vector<double>& scores;
    bool operator()(std::uint32_t a, std::uint32_t b) const {
        bool fa = std::isfinite(scores[a]), fb = std::isfinite(scores[b]);
        if (fa != fb) return fa;
        if (fa && scores[a] != scores[b]) return scores[a] > scores[b];
        return a < b;
    }
};

// The same scores from memory: one dot product per note, from the same doubles and in the same
// order of additions as the streaming reader, then the best `keep`. Each range of notes is scored
// and its own best `keep` picked on one of the pool's threads; this thread merges them.
std::vector<VaultSearchHit> snapshot_meaning_hits(const MeaningSnapshot& snap, const std::vector<double>& query,
                                                  std::int64_t now, std::size_t keep) {
    const std::size_t n = snap.ids.size();
    keep = std::min(keep, n);
    // Kept between calls: fresh buffers this large come from the system each time, and handing
    // them back costs page faults and a flush of every core's address cache, more than the
    // scoring itself.
    // (References, so that the pool's threads work on the caller's buffers, not on their own.)
    thread_local std::vector<double> kept_scores;
    thread_local std::vector<std::uint32_t> kept_order;
    std::vector<double>& scores = kept_scores;
    std::vector<std::uint32_t>& order = kept_order;
    scores.resize(n);
    order.resize(n);
    BestFirst before{scores};
    // A few ranges per thread, so a thread held up elsewhere leaves its share to the others.
    constexpr std::size_t kMinPerRange = 256;
    const std::size_t ranges = std::max<std::size_t>(1, std::min(worker_pool_width() * 4, n / kMinPerRange));
    const std::size_t per = (n + ranges - 1) / std::max<std::size_t>(ranges, 1);
    std::vector<std::size_t> kept(ranges);
    run_on_worker_pool(ranges, [&](std::size_t r) {
        const std::size_t begin = std::min(n, r * per), end = std::min(n, begin + per);
        for (std::size_t k = begin; k < end; ++k) {
            const MeaningSnapshot::Vector& v = snap.vectors[k];
            double dot = v.wide ? embedding_dot(query.data(), v.wide) : embedding_dot(query.data(), v.narrow);
            scores[k] = apply_recency_boost(dot, snap.recency[k], now);
            order[k] = static_cast<std::uint32_t>(k);
        }
        std::size_t best = std::min(keep, end - begin);
        std::partial_sort(order.begin() + long(begin), order.begin() + long(begin + best), order.begin() + long(end),
                          before);
        kept[r] = best;
    });
    // The ranges' best, gathered to the front in range order, then the best of those.
    std::size_t gathered = 0;
    for (std::size_t r = 0; r < ranges; ++r) {
        const std::size_t begin = std::min(n, r * per);
        if (gathered != begin) std::copy_n(order.begin() + long(begin), kept[r], order.begin() + long(gathered));
        gathered += kept[r];
    }
    std::partial_sort(order.begin(), order.begin() + long(keep), order.begin() + long(gathered), before);
    std::vector<VaultSearchHit> hits;
    hits.reserve(keep);
    for (std::size_t k = 0; k < keep; ++k) hits.push_back({snap.ids[order[k]], scores[order[k]]});
    return hits;
}

}  // namespace

Result<std::vector<VaultSearchHit>> search_vault_by_embedding(const std::string& vault_root,
                                                              const std::string& query_embedding_json,
                                                              const std::optional<std::uint32_t>& limit) {
    QS_TRY(query, read_query_embedding(query_embedding_json));
    std::int64_t now = search_clock_seconds();
    std::size_t keep = effective_limit(limit, 40);
    QS_TRY(root, VaultRoot::resolve(vault_root));
    // While nothing changed since the last search, the index was opened and migrated then and
    // holds what the snapshot holds.
    if (auto snap = unchanged_meaning_snapshot(root.canonical)) return snapshot_meaning_hits(*snap, query, now, keep);
    QS_TRY(db, open_migrated_vault_index(root));
    if (auto snap = meaning_snapshot(root.canonical)) return snapshot_meaning_hits(*snap, query, now, keep);
    QS_TRY(hits, stream_meaning_hits(db, query, now));
    if (hits.size() > keep) hits.resize(keep);
    return hits;
}

}  // namespace qs
