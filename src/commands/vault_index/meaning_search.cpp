#include "commands/vault_index/meaning_search.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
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

// Parsing the stored vectors is most of a search's work, so large vaults spread it over the
// cores; each row keeps its own slot, which keeps the read order for the stable sort.
void score_rows(const std::vector<StoredRow>& rows, const std::vector<double>& query, std::int64_t now,
                std::vector<Scored>& out) {
    out.resize(rows.size());
    constexpr std::size_t kRowsPerThread = 512;
    unsigned workers = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(),
                                                       static_cast<unsigned>(rows.size() / kRowsPerThread)));
    auto run = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) out[i] = score_row(rows[i], query, now);
    };
    if (workers <= 1) return run(0, rows.size());
    std::vector<std::thread> threads;
    std::size_t chunk = (rows.size() + workers - 1) / workers;
    for (unsigned w = 0; w < workers; ++w) {
        std::size_t begin = w * chunk, end = std::min(rows.size(), begin + chunk);
        if (begin < end) threads.emplace_back(run, begin, end);
    }
    for (auto& t : threads) t.join();
}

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
    std::vector<StoredRow> rows;
    for (;;) {
        auto step = stmt->step();
        if (!step.ok()) {
            if (rows.empty()) return fail("Could not query embeddings: " + step.error());
            return std::move(step).take_error();
        }
        if (!*step) break;
        StoredRow row;
        QS_TRY(id, text_column(*stmt, 0, "id"));
        QS_TRY(embedding, text_column(*stmt, 1, "embedding"));
        QS_TRY(metadata, text_column(*stmt, 2, "metadata"));
        QS_TRY(updated_at, text_column(*stmt, 3, "updated_at"));
        rows.push_back({std::move(id), std::move(embedding), std::move(metadata), std::move(updated_at)});
    }

    std::vector<Scored> scored;
    score_rows(rows, query, now, scored);
    std::vector<VaultSearchHit> hits;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (scored[i].kept) hits.push_back({std::move(rows[i].id), scored[i].score});
    sort_hits_by_score(hits);
    std::size_t keep = effective_limit(limit, 40);
    if (hits.size() > keep) hits.resize(keep);
    return hits;
}

}  // namespace qs
