/*
 * Each search opens and migrates the vault's index for its own call, then hands the connection to
 * a streaming scorer; the keyword search passes its limit down, the embedding search cuts the list
 * here.
 */
#include "commands/vault_index/test_support/streaming_search.h"

#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/keyword_search.h"
#include "commands/vault_index/meaning_search.h"
#include "commands/vault_index/vault_index_db.h"

namespace qs::testing {

Result<std::vector<VaultSearchHit>> search_vault_by_keyword_frequency_streaming(
    const std::string& vault_root, const std::string& query, const std::optional<std::uint32_t>& limit) {
    std::vector<std::string> terms = keyword_terms(query);
    // Zero terms, or four and more, give an empty success before the root is resolved, so even an
    // inaccessible folder reports no error.
    if (terms.empty() || terms.size() > 3) return std::vector<VaultSearchHit>{};
    QS_TRY(root, VaultRoot::resolve(vault_root));
    QS_TRY(db, open_migrated_vault_index(root));
    return stream_keyword_hits(db, root, terms, limit);
}

Result<std::vector<VaultSearchHit>> search_vault_by_embedding_streaming(const std::string& vault_root,
                                                                        const std::string& query_embedding_json,
                                                                        const std::optional<std::uint32_t>& limit) {
    QS_TRY(query, read_query_embedding(query_embedding_json));
    QS_TRY(root, VaultRoot::resolve(vault_root));
    QS_TRY(db, open_migrated_vault_index(root));
    QS_TRY(hits, stream_meaning_hits(db, query, search_clock_seconds()));
    std::size_t keep = effective_limit(limit, 40);
    // The cut keeps the front of the list, so the order from stream_meaning_hits decides which
    // hits survive.
    if (hits.size() > keep) hits.resize(keep);
    return hits;
}

}  // namespace qs::testing
