#include "commands/vault_index/keyword_search.h"

#include <algorithm>

#include "commands/vault_files/note_file.h"
#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/search_snapshot.h"
#include "commands/vault_index/vault_index_db.h"
#include "support/parallel_for.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

struct Candidate {
    std::string id;
    std::uint32_t raw;
};

// A note whose stored search text is blank is searched through its file. The file is found
// from the note's id inside the vault, never from the stored absolute path: the database
// travels with the vault and its contents cannot be trusted to name a file.
std::optional<std::string> search_text_from_file(const VaultRoot& root, const std::string& id) {
    auto path = resolve_in_vault(root, id);
    if (!path.ok()) return std::nullopt;
    auto text = read_note_file(root.canonical, *path);
    if (!text.ok()) return std::nullopt;
    return build_body_text(*text);
}

}  // namespace

std::vector<std::string> keyword_terms(std::string_view query) {
    std::string lowered = lower_case(trim_white_space(query));
    std::vector<std::string> terms;
    for (auto piece : split_white_space(lowered)) terms.emplace_back(piece);
    return terms;
}

namespace {

std::vector<VaultSearchHit> best_candidates(std::vector<Candidate> candidates,
                                            const std::optional<std::uint32_t>& limit) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.raw != b.raw) return a.raw > b.raw;
        return a.id < b.id;
    });
    std::size_t keep = effective_limit(limit, 24);
    std::vector<VaultSearchHit> hits;
    for (std::size_t i = 0; i < candidates.size() && i < keep; ++i)
        hits.push_back({std::move(candidates[i].id), keyword_hit_score(candidates[i].raw)});
    return hits;
}

Result<std::vector<Candidate>> stream_keyword_candidates(sqlite::Database& db, const VaultRoot& root,
                                                         const std::vector<std::string>& terms) {
    auto stmt = db.prepare("SELECT id, metadata, body_text FROM documents");
    if (!stmt.ok()) return fail("Could not query documents for keyword search: " + stmt.error());
    std::vector<Candidate> candidates;
    bool first = true;
    for (;;) {
        auto step = stmt->step();
        if (!step.ok()) {
            if (first) return fail("Could not query documents for keyword search: " + step.error());
            return std::move(step).take_error();
        }
        first = false;
        if (!*step) break;
        QS_TRY(id, stmt->strict_text(0));
        QS_TRY(metadata, stmt->strict_text(1));
        QS_TRY(body, stmt->strict_text(2));
        if (!metadata_is_searchable(metadata)) continue;
        if (trim_white_space(body).empty()) {
            auto from_file = search_text_from_file(root, id);
            if (!from_file) continue;
            body = std::move(*from_file);
        }
        std::uint32_t raw = keyword_raw_score(lower_case(body), lower_case(id), terms);
        if (raw > 0) candidates.push_back({std::move(id), raw});
    }
    return candidates;
}

// The same counts over the texts kept in memory, the notes split over the cores; a note whose
// stored text is blank is still read from its file, in table order.
std::vector<Candidate> snapshot_keyword_candidates(const KeywordSnapshot& snap, const VaultRoot& root,
                                                   const std::vector<std::string>& terms) {
    std::vector<std::uint32_t> raw(snap.notes.size(), 0);
    parallel_for(
        snap.notes.size(),
        [&](std::size_t i) {
            const auto& note = snap.notes[i];
            if (!note.from_file) raw[i] = keyword_raw_score(note.lowered_text, note.lowered_id, terms);
        },
        64);
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < snap.notes.size(); ++i) {
        const auto& note = snap.notes[i];
        if (note.from_file) {
            auto from_file = search_text_from_file(root, note.id);
            if (!from_file) continue;
            raw[i] = keyword_raw_score(lower_case(*from_file), note.lowered_id, terms);
        }
        if (raw[i] > 0) candidates.push_back({note.id, raw[i]});
    }
    return candidates;
}

}  // namespace

Result<std::vector<VaultSearchHit>> stream_keyword_hits(sqlite::Database& db, const VaultRoot& root,
                                                        const std::vector<std::string>& terms,
                                                        const std::optional<std::uint32_t>& limit) {
    QS_TRY(candidates, stream_keyword_candidates(db, root, terms));
    return best_candidates(std::move(candidates), limit);
}

Result<std::vector<VaultSearchHit>> search_vault_by_keyword_frequency(const std::string& vault_root,
                                                                      const std::string& query,
                                                                      const std::optional<std::uint32_t>& limit) {
    std::vector<std::string> terms = keyword_terms(query);
    if (terms.empty() || terms.size() > 3) return std::vector<VaultSearchHit>{};
    QS_TRY(root, VaultRoot::resolve(vault_root));
    // While nothing changed since the last search, the index was opened and migrated then and
    // holds what the snapshot holds: a search typed key by key opens no connection of its own.
    if (auto snap = unchanged_keyword_snapshot(root.canonical))
        return best_candidates(snapshot_keyword_candidates(*snap, root, terms), limit);
    QS_TRY(db, open_migrated_vault_index(root));
    if (auto snap = keyword_snapshot(root.canonical))
        return best_candidates(snapshot_keyword_candidates(*snap, root, terms), limit);
    return stream_keyword_hits(db, root, terms, limit);
}

}  // namespace qs
