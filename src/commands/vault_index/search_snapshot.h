#pragma once
// What the two vault searches read of the index, kept in memory between calls so that a search
// typed key by key does not parse every stored vector and lower-case every text again.
//
// A snapshot belongs to one vault index file and is trusted only while the file has not changed:
// every search opens a read transaction on a connection the cache keeps, asks SQLite whether any
// connection (this program's, a second copy's, any other process's) has committed since the
// snapshot was read (PRAGMA data_version), and reads the rows again when one has. The check and
// the read run inside that one transaction, so no answer is older than the last committed write.
//
// The whole snapshot is read again after any change: SQLite keeps nothing that tells which rows
// a commit touched, and the index's format stays as it is. Reading it takes less time than one
// streaming search (the rows are read by several connections and worked on every core), so the
// read lock it holds is no longer than a streaming search would hold.
//
// Snapshots are bounded: a vault whose search data would take more than the cap is searched by
// the streaming readers instead, as if there were no cache. About 50k notes of a few kilobytes fit
// (per 10k notes: 15-30 MB for meaning search, as floats or doubles, and the lower-cased texts,
// some 40 MB, for keyword search).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/vault_index/recency_boost.h"
#include "support/result.h"
#include "support/sqlite_db.h"
#include "support/test_seams.h"

namespace qs {

// The searchable notes that hold a readable vector, in the order the table gives them (that of
// their rowids, which `rowids` keeps so that a stored vector can be put in its place).
struct MeaningSnapshot {
    std::vector<std::string> ids;
    std::vector<std::int64_t> rowids;
    std::vector<RecencyFacts> recency;
    // Where each note's vector is kept. Stored vectors written from 32-bit floats read back
    // exactly as floats; those are kept at half the size (`narrow`) and widened when scored,
    // which gives the same doubles bit for bit. The others are kept as doubles (`wide`).
    struct Vector {
        const float* narrow = nullptr;
        const double* wide = nullptr;
    };
    std::vector<Vector> vectors;
    // The vectors themselves, in blocks of consecutive notes as they were read, and one block
    // per batch of vectors stored since; `vectors` points into them. A snapshot that takes in a
    // batch shares the blocks of the one before it, so it is never copied whole.
    std::vector<std::shared_ptr<const std::vector<float>>> narrow_blocks;
    std::vector<std::shared_ptr<const std::vector<double>>> wide_blocks;
    std::size_t bytes = 0;
    // Bytes of the blocks that no note points to any more (vectors stored again since).
    std::size_t unused_bytes = 0;

    MeaningSnapshot() = default;
    MeaningSnapshot(MeaningSnapshot&&) = default;
    MeaningSnapshot& operator=(MeaningSnapshot&&) = default;
    MeaningSnapshot(const MeaningSnapshot&) = delete;
    MeaningSnapshot& operator=(const MeaningSnapshot&) = delete;
};

// The searchable notes, in table order, with their ids and texts lower-cased once. A note whose
// stored text is blank is searched through its file at search time (`from_file`).
struct KeywordSnapshot {
    struct Note {
        std::string id;
        std::string lowered_id;
        std::string lowered_text;
        bool from_file = false;
    };
    std::vector<Note> notes;
    std::size_t bytes = 0;
};

inline constexpr std::size_t kSearchSnapshotCapBytes = std::size_t{256} << 20;

// The snapshot of the vault at `canonical_root`, read again when the index changed. Null when the
// caller must stream instead: the vault's data is past the cap, or reading failed in any way (the
// streaming reader then meets the same fault and answers it with its own message).
std::shared_ptr<const MeaningSnapshot> meaning_snapshot(const std::filesystem::path& canonical_root);
std::shared_ptr<const KeywordSnapshot> keyword_snapshot(const std::filesystem::path& canonical_root);

// The kept snapshot of the vault at `canonical_root`, only when it is still current:
// read from the index file that is there now, and nothing committed to it since. Reads nothing
// and opens nothing else, so a search typed key by key pays for one check per key; null means
// the caller must take the way above, through the migrated index.
std::shared_ptr<const MeaningSnapshot> unchanged_meaning_snapshot(const std::filesystem::path& canonical_root);
std::shared_ptr<const KeywordSnapshot> unchanged_keyword_snapshot(const std::filesystem::path& canonical_root);

// A row as a write of stored vectors left it, for the kept meaning snapshot to take in.
struct StoredVectorRow {
    std::int64_t rowid = 0;
    std::string id;
    std::string embedding;
    std::string metadata;
    std::string updated_at;
    bool plain_text = true;  // false when `metadata` or `updated_at` holds a value that is not text
};

// What such a write did: the rows whose vectors it stored, in the order it stored them, and
// whether it also wrote rows' texts (notes indexed on the spot), which the keyword snapshot holds.
struct StoredVectors {
    std::vector<StoredVectorRow> rows;
    bool wrote_texts = false;
};

// Runs `write` in one write transaction on the connection the cache keeps for the vault's index
// and commits it, or rolls everything back when `write` fails. The connection's own commit does
// not count as a change to it, so a meaning snapshot that was current when the transaction began
// takes in the stored rows and stays current: a search during a catch-up of many notes does not
// read the whole table again after every batch. No value when there is no kept connection to
// write through; the caller then writes on a connection of its own. A transaction that cannot
// begin or commit fails with `failure_prefix` and the database's text.
std::optional<Status> write_vectors_through_search_cache(
    const std::filesystem::path& canonical_root, const std::function<Result<StoredVectors>(sqlite::Database&)>& write,
    std::string_view failure_prefix);

// Forgets every snapshot (tests, and a vault the user closes).
void clear_search_snapshots();

#ifdef QS_TESTING
namespace test_seams {
// How many times a meaning snapshot was read from the table.
extern Count meaning_snapshot_reads;
}  // namespace test_seams
#endif

}  // namespace qs
