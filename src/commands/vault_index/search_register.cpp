#include "commands/vault_index/embedding_store.h"
#include "commands/vault_index/keyword_search.h"
#include "commands/vault_index/meaning_search.h"
#include "lib/command_binding.h"

namespace qs {

void register_search_bodies(BodyTable& bodies) {
    bodies.bind("set_vault_document_embedding", &set_vault_document_embedding);
    bodies.bind("set_vault_document_embeddings", &set_vault_document_embeddings);
    bodies.bind("vault_document_has_embedding", &vault_document_has_embedding);
    bodies.bind("list_vault_paths_missing_embeddings", &list_vault_paths_missing_embeddings);
    bodies.bind("search_vault_by_embedding", &search_vault_by_embedding);
    bodies.bind("search_vault_by_keyword_frequency", &search_vault_by_keyword_frequency);
}

}  // namespace qs
