// Reading a vault's snapshots from its index: the rows of the whole table, read by several
// connections at once where that is sound and worked on every core, made into the notes and
// vectors of meaning search or the lower-cased texts of keyword search.
#include "commands/vault_index/search_snapshot_internal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <memory>
#include <thread>

#include "commands/vault_index/embedding_text.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/row_batches.h"
#include "commands/vault_index/search_snapshot.h"
#include "support/sqlite_db.h"
#include "support/unicode_text.h"

namespace qs {
namespace search_snapshot_detail {
namespace {

bool is_blank_vector(const sqlite::Statement& stmt) {
    int type = stmt.column_type(1);
    return type == SQLITE_NULL || (type == SQLITE_TEXT && stmt.column_text_view(1).empty());
}

// How the rows of one kind of snapshot are read: the columns, the rows that carry nothing for it,
// and what a worker makes of a batch of rows.
template <class Part>
struct RowSource {
    const char* columns;
    std::size_t column_count;
    bool (*skip)(const sqlite::Statement&);
    void (*work)(const RowBatch&, Part&);
};

enum class Outcome { Read, Refused, TooLarge, Failed };

// Steps through `stmt` and hands each row's texts to `sink`, the way the streaming readers read
// them. The columns' storage classes are checked here; whether their bytes are text is checked by
// the workers, which see every byte anyway. Refused when a value is not text, or when the texts
// read by all readers together pass `max_bytes` (their snapshot could not fit under the cap).
template <class Part, class Sink>
Outcome feed_rows(sqlite::Statement& stmt, const RowSource<Part>& source, std::atomic<std::size_t>& bytes,
                  std::size_t max_bytes, Sink&& sink) {
    std::array<std::string_view, 5> values;
    for (;;) {
        auto step = stmt.step();
        if (!step.ok()) return Outcome::Failed;
        if (!*step) return Outcome::Read;
        if (source.skip(stmt)) continue;
        std::size_t row_bytes = 0;
        for (std::size_t c = 0; c < source.column_count; ++c) {
            if (stmt.column_type(int(c)) != SQLITE_TEXT) return Outcome::Refused;
            values[c] = stmt.column_text_view(int(c));
            row_bytes += values[c].size();
        }
        if (bytes.fetch_add(row_bytes) + row_bytes > max_bytes) return Outcome::TooLarge;
        if (source.column_count == 3) sink({values[0], values[1], values[2]});
        else if (source.column_count == 4) sink({values[0], values[1], values[2], values[3]});
        else sink({values[0], values[1], values[2], values[3], values[4]});
    }
}

// The whole table through `db` on this thread, its rows worked on the other cores as they come.
template <class Part>
Outcome read_whole(sqlite::Database& db, const RowSource<Part>& source, std::size_t max_bytes,
                   std::vector<std::unique_ptr<Part>>& parts) {
    auto stmt = db.prepare(std::string("SELECT ") + source.columns + " FROM documents");
    if (!stmt.ok()) return Outcome::Failed;
    BatchPipeline<Part> pipeline(source.column_count, source.work);
    std::atomic<std::size_t> bytes{0};
    Outcome outcome = feed_rows(*stmt, source, bytes, max_bytes,
                                [&](std::initializer_list<std::string_view> row) { pipeline.add(row); });
    parts = pipeline.results();
    return outcome;
}

// One run of rowids read and worked on the calling thread; its parts are in table order.
template <class Part>
Outcome read_range(sqlite::Database& db, const RowSource<Part>& source, std::int64_t first, std::int64_t last,
                   std::atomic<std::size_t>& bytes, std::size_t max_bytes, std::vector<std::unique_ptr<Part>>& parts) {
    auto stmt = db.prepare(std::string("SELECT ") + source.columns + " FROM documents WHERE rowid BETWEEN ?1 AND ?2");
    if (!stmt.ok()) return Outcome::Failed;
    stmt->bind(1, first).bind(2, last);
    RowBatch batch(source.column_count);
    auto work = [&] {
        if (batch.rows() == 0) return;
        source.work(batch, *parts.emplace_back(std::make_unique<Part>()));
        batch.clear();
    };
    Outcome outcome = feed_rows(*stmt, source, bytes, max_bytes, [&](std::initializer_list<std::string_view> row) {
        batch.add(row);
        if (batch.bytes() >= 512 * 1024) work();
    });
    work();
    return outcome;
}

bool in_rollback_journal_mode(sqlite::Database& db) {
    auto stmt = db.prepare("PRAGMA journal_mode");
    if (!stmt.ok()) return false;
    auto row = stmt->step();
    if (!row.ok() || !*row) return false;
    std::string mode = ascii_lower(stmt->column_text(0));
    return mode == "delete" || mode == "truncate" || mode == "persist";
}

// Reads the whole table into parts, in table order, inside the read transaction the caller holds
// on `cache.db`. Reading the rows is what is left of a snapshot's cost once the work on them
// runs on other cores, so a large table is read in runs of rowids by several connections at once.
// That is only sound while no commit can land between their reads: in the rollback-journal
// modes, a writer must wait until the shared lock that `cache.db` holds is gone, so every helper
// that gets a shared lock of its own sees the file exactly as `cache.db` does. A helper that
// cannot get one (a writer is already waiting for the lock) gives its run back, and `cache.db`
// reads it itself. Under write-ahead logging a commit could land between the helpers' reads, so
// there the table is read by `cache.db` alone.
template <class Part>
std::optional<std::vector<std::unique_ptr<Part>>> read_parts(SnapshotConnections& cache, const RowSource<Part>& source,
                                                             std::size_t max_bytes) {
    std::vector<std::unique_ptr<Part>> whole;
    constexpr std::uint64_t kRowsWorthSplitting = 2048;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::int64_t low = 0, high = -1;
    if (auto bounds = cache.db.prepare("SELECT min(rowid), max(rowid) FROM documents"); bounds.ok()) {
        auto row = bounds->step();
        if (row.ok() && *row && !bounds->column_is_null(0)) {
            low = bounds->column_int64(0);
            high = bounds->column_int64(1);
        }
    }
    // Worked in unsigned numbers: rowids may lie anywhere in their range, their span too.
    const std::uint64_t width = std::uint64_t(high) - std::uint64_t(low);
    if (threads < 2 || high < low || width < kRowsWorthSplitting || !in_rollback_journal_mode(cache.db)) {
        Outcome outcome = read_whole(cache.db, source, max_bytes, whole);
        cache.last_read_too_large = outcome == Outcome::TooLarge;
        if (outcome != Outcome::Read) return std::nullopt;
        return whole;
    }

    std::string file = sqlite3_db_filename(cache.db.raw(), "main");
    while (cache.helpers.size() + 1 < threads) {
        auto helper = sqlite::Database::open(file, SQLITE_OPEN_READONLY, 0);
        if (!helper.ok()) break;
        cache.helpers.push_back(std::move(helper).value());
    }
    const std::size_t runs = cache.helpers.size() + 1;
    const std::uint64_t span = width / runs + 1;
    std::vector<std::vector<std::unique_ptr<Part>>> run_parts(runs);
    std::vector<Outcome> outcomes(runs, Outcome::Failed);
    std::atomic<std::size_t> bytes{0};
    auto run_range = [&](std::size_t r, sqlite::Database& db) {
        const std::uint64_t offset = span * r;
        if (offset > width) {
            outcomes[r] = Outcome::Read;
            return;
        }
        auto first = std::int64_t(std::uint64_t(low) + offset);
        auto last =
            r + 1 == runs || width - offset < span ? high : std::int64_t(std::uint64_t(low) + offset + span - 1);
        outcomes[r] = read_range(db, source, first, last, bytes, max_bytes, run_parts[r]);
    };
    {
        std::vector<std::thread> pool;
        for (std::size_t r = 1; r < runs; ++r)
            pool.emplace_back([&, r] {
                sqlite::Database& helper = cache.helpers[r - 1];
                auto tx = sqlite::Transaction::begin(helper);
                if (!tx.ok()) return;
                run_range(r, helper);
                if (outcomes[r] != Outcome::Read) run_parts[r].clear();
            });
        run_range(0, cache.db);
        for (auto& t : pool) t.join();
    }
    for (std::size_t r = 0; r < runs; ++r) {
        if (outcomes[r] == Outcome::Failed && r > 0) run_range(r, cache.db);
        if (outcomes[r] != Outcome::Read) {
            cache.last_read_too_large = outcomes[r] == Outcome::TooLarge;
            return std::nullopt;
        }
        for (auto& part : run_parts[r]) whole.push_back(std::move(part));
    }
    return whole;
}

enum { kMeaningId, kMeaningEmbedding, kMeaningMetadata, kMeaningUpdatedAt, kMeaningRowid };

// One batch of notes with vectors, parsed: the notes it keeps in read order, each vector in
// `narrow` or `wide` in that order.
struct MeaningPart {
    std::vector<std::string> ids;
    std::vector<std::int64_t> rowids;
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
    std::vector<VectorKind> kind(rows, VectorKind::Skipped);
    std::size_t narrow = 0, wide = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        std::string_view metadata = batch.at(r, kMeaningMetadata);
        if (!is_valid_utf8(batch.at(r, kMeaningId)) || !is_valid_utf8(metadata) ||
            !is_valid_utf8(batch.at(r, kMeaningUpdatedAt))) {
            part.faulty = true;
            return;
        }
        kind[r] = vector_kind(batch.at(r, kMeaningEmbedding), metadata, parsed.data() + r * kEmbeddingLength);
        if (kind[r] == VectorKind::Faulty) {
            part.faulty = true;
            return;
        }
        if (kind[r] == VectorKind::Narrow) ++narrow;
        if (kind[r] == VectorKind::Wide) ++wide;
    }
    part.narrow.reserve(narrow * kEmbeddingLength);
    part.wide.reserve(wide * kEmbeddingLength);
    part.ids.reserve(narrow + wide);
    part.rowids.reserve(narrow + wide);
    part.recency.reserve(narrow + wide);
    for (std::size_t r = 0; r < rows; ++r) {
        if (kind[r] == VectorKind::Skipped) continue;
        const double* values = parsed.data() + r * kEmbeddingLength;
        std::string_view rowid = batch.at(r, kMeaningRowid);
        std::int64_t& where = part.rowids.emplace_back(0);
        std::from_chars(rowid.data(), rowid.data() + rowid.size(), where);
        part.ids.emplace_back(batch.at(r, kMeaningId));
        part.recency.push_back(recency_facts(batch.at(r, kMeaningMetadata), batch.at(r, kMeaningUpdatedAt)));
        part.is_wide.push_back(kind[r] == VectorKind::Wide);
        if (kind[r] == VectorKind::Narrow)
            for (std::size_t i = 0; i < kEmbeddingLength; ++i) part.narrow.push_back(static_cast<float>(values[i]));
        else part.wide.insert(part.wide.end(), values, values + kEmbeddingLength);
    }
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

bool no_row_skipped(const sqlite::Statement&) { return false; }

}  // namespace

VectorKind vector_kind(std::string_view embedding, std::string_view metadata, double* values) {
    // A vector that parses is plain ASCII, so only the others need the text check.
    if (!metadata_is_searchable(metadata) || !parse_number_array_exact(embedding, values, kEmbeddingLength))
        return is_valid_utf8(embedding) ? VectorKind::Skipped : VectorKind::Faulty;
    bool exact = std::all_of(values, values + kEmbeddingLength,
                             [](double v) { return static_cast<double>(static_cast<float>(v)) == v; });
    return exact ? VectorKind::Narrow : VectorKind::Wide;
}

std::optional<MeaningSnapshot> read_meaning(SnapshotConnections& cache) {
    // The rowid comes as text, as every column here does; the table is read in rowid order.
    static const RowSource<MeaningPart> source{"id, embedding, metadata, updated_at, CAST(rowid AS TEXT)", 5,
                                               is_blank_vector, parse_meaning_batch};
    QS_TEST_SEAM(test_seams::meaning_snapshot_reads.add());
    auto read = read_parts(cache, source, 2 * kSearchSnapshotCapBytes);
    if (!read) return std::nullopt;
    std::vector<std::unique_ptr<MeaningPart>>& parts = *read;

    MeaningSnapshot snap;
    std::size_t notes = 0;
    for (const auto& part : parts) {
        if (part->faulty) return std::nullopt;
        notes += part->ids.size();
    }
    snap.ids.reserve(notes);
    snap.rowids.reserve(notes);
    snap.recency.reserve(notes);
    snap.vectors.reserve(notes);
    for (auto& part : parts) {
        const float* narrow = part->narrow.data();
        const double* wide = part->wide.data();
        for (std::size_t j = 0; j < part->ids.size(); ++j) {
            snap.bytes += part->ids[j].size() + kMeaningNoteBytes;
            snap.ids.push_back(std::move(part->ids[j]));
            snap.rowids.push_back(part->rowids[j]);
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
        if (snap.bytes > kSearchSnapshotCapBytes) {
            cache.last_read_too_large = true;
            return std::nullopt;
        }
        if (!part->narrow.empty())
            snap.narrow_blocks.push_back(std::make_shared<const std::vector<float>>(std::move(part->narrow)));
        if (!part->wide.empty())
            snap.wide_blocks.push_back(std::make_shared<const std::vector<double>>(std::move(part->wide)));
    }
    return snap;
}

std::optional<KeywordSnapshot> read_keyword(SnapshotConnections& cache) {
    static const RowSource<KeywordPart> source{"id, metadata, body_text", 3, no_row_skipped, lower_keyword_batch};
    auto read = read_parts(cache, source, 2 * kSearchSnapshotCapBytes);
    if (!read) return std::nullopt;
    std::vector<std::unique_ptr<KeywordPart>>& parts = *read;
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
            if (snap.bytes > kSearchSnapshotCapBytes) {
                cache.last_read_too_large = true;
                return std::nullopt;
            }
            snap.notes.push_back(std::move(note));
        }
    return snap;
}

}  // namespace search_snapshot_detail

#ifdef QS_TESTING
test_seams::Count test_seams::meaning_snapshot_reads;
#endif

}  // namespace qs
