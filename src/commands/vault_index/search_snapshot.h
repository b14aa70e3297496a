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
#include <memory>
#include <string>
#include <vector>

#include "commands/vault_index/recency_boost.h"

namespace qs {

// The searchable notes that hold a readable vector, in the order the table gives them.
struct MeaningSnapshot {
    std::vector<std::string> ids;
    std::vector<RecencyFacts> recency;
    // Where each note's vector is kept. Stored vectors written from 32-bit floats read back
    // exactly as floats; those are kept at half the size (`narrow`) and widened when scored,
    // which gives the same doubles bit for bit. The others are kept as doubles (`wide`).
    struct Vector {
        const float* narrow = nullptr;
        const double* wide = nullptr;
    };
    std::vector<Vector> vectors;
    // The vectors themselves, in blocks of consecutive notes as they were read; `vectors` points
    // into them, so a snapshot is moved, never copied.
    std::vector<std::vector<float>> narrow_blocks;
    std::vector<std::vector<double>> wide_blocks;
    std::size_t bytes = 0;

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

// The kept meaning snapshot of the vault at `canonical_root`, only when it is still current:
// read from the index file that is there now, and nothing committed to it since. Reads nothing
// and opens nothing else, so a search typed key by key pays for one check per key; null means
// the caller must take the way above, through the migrated index.
std::shared_ptr<const MeaningSnapshot> unchanged_meaning_snapshot(const std::filesystem::path& canonical_root);

// Forgets every snapshot (tests, and a vault the user closes).
void clear_search_snapshots();

}  // namespace qs
