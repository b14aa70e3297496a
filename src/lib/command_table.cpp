// The program's commands: names, argument keys and kinds in decoding order, result kinds.
#include <array>
#include <string_view>

#include "lib/command_spec.h"

namespace qs {
namespace {

using K = ArgKind;
using RK = ResultKind;

// Each CommandSpec holds only a span over one of these arrays, so they must have static storage.
// Array order is both the body's parameter order and the decoding order: parameter N is decoded
// with entry N, and the first failure becomes the reply. Many rows share an array, so editing one
// changes every command that names it.
constexpr ArgSpec kVault[] = {{"vaultRoot", K::Text}};
constexpr ArgSpec kVaultRel[] = {{"vaultRoot", K::Text}, {"relativePath", K::Text}};
// An absent or null `limit` reaches the body as an empty optional, so the body itself has to
// choose what that means.
constexpr ArgSpec kVaultLimit[] = {{"vaultRoot", K::Text}, {"limit", K::OptCount}};
// An App entry is filled from the call's own handle and its key is never looked up, so callers
// don't send `app`.
constexpr ArgSpec kApp[] = {{"app", K::App}};
constexpr ArgSpec kVaultPaths[] = {{"vaultRoot", K::Text}, {"relativePaths", K::TextList}};
constexpr ArgSpec kAppVault[] = {{"app", K::App}, {"vaultRoot", K::Text}};
constexpr ArgSpec kAppSession[] = {{"app", K::App}, {"sessionId", K::Text}};
constexpr ArgSpec kAbsolutePath[] = {{"absolutePath", K::Text}};
// The PDF arrives as base64 text under a key because keyed arguments are refused when the call
// carries a bytes payload.
constexpr ArgSpec kPdfBytes[] = {{"app", K::App}, {"pdfBase64", K::Text}};
constexpr ArgSpec kVaultPayload[] = {{"vaultRoot", K::Text}, {"payloadJson", K::Text}};

// Only `expectedStamp` may be left out. A call with just `vaultRoot` and `relativePath` passes the
// first two entries, then fails at `content` with a missing required key, and the body never runs.
constexpr ArgSpec kWrite[] = {
    {"vaultRoot", K::Text}, {"relativePath", K::Text}, {"content", K::Text}, {"expectedStamp", K::OptText}};
constexpr ArgSpec kCreateEntry[] = {{"vaultRoot", K::Text}, {"parentRelative", K::Text}, {"name", K::Text}};
constexpr ArgSpec kRename[] = {{"vaultRoot", K::Text}, {"relativePath", K::Text}, {"newName", K::Text}};
// Both paths have the same kind, so the kind check at binding can't notice a body that takes them
// in the other order. The body's parameters must follow this order.
constexpr ArgSpec kMove[] = {{"vaultRoot", K::Text}, {"fromRelative", K::Text}, {"toParentRelative", K::Text}};
constexpr ArgSpec kDetails[] = {
    {"vaultRoot", K::Text}, {"relativePath", K::Text}, {"fullContent", K::Text}, {"frontMatterJson", K::Text}};
constexpr ArgSpec kPatchTitle[] = {
    {"vaultRoot", K::Text}, {"relativePath", K::Text}, {"fullContent", K::Text}, {"newTitle", K::Text}};
constexpr ArgSpec kSearchable[] = {{"vaultRoot", K::Text}, {"relativePath", K::Text}, {"searchable", K::Flag}};
// `keepKeyOrder` decodes to an optional bool, so the body can tell an absent flag from an explicit
// false.
constexpr ArgSpec kClassified[] = {{"vaultRoot", K::Text}, {"parentRelative", K::Text},  {"fileStem", K::Text},
                                   {"body", K::Text},      {"frontMatterJson", K::Text}, {"keepKeyOrder", K::OptFlag}};
constexpr ArgSpec kImportExternal[] = {
    {"vaultRoot", K::Text}, {"destParentRelative", K::Text}, {"sourcePaths", K::TextList}};
// The kinds handed to the binding check carry no record name, and decoding errors take theirs from
// the record type's `record_name`. Renaming a record therefore means changing it here as well.
constexpr ArgSpec kImportPasted[] = {
    {"vaultRoot", K::Text}, {"destParentRelative", K::Text}, {"files", K::RecordList, "PastedMarkdownFile"}};
constexpr ArgSpec kWatch[] = {{"watchFolder", K::Text}};
constexpr ArgSpec kSetEmbedding[] = {{"vaultRoot", K::Text}, {"relativePath", K::Text}, {"embeddingJson", K::Text}};
// The list is decoded completely before the body is called, so one bad item rejects the whole call
// and no embedding from it reaches the body.
constexpr ArgSpec kSetEmbeddings[] = {{"vaultRoot", K::Text}, {"embeddings", K::RecordList, "VaultDocumentEmbedding"}};
constexpr ArgSpec kSearchEmbedding[] = {
    {"vaultRoot", K::Text}, {"queryEmbeddingJson", K::Text}, {"limit", K::OptCount}};
constexpr ArgSpec kSearchKeyword[] = {{"vaultRoot", K::Text}, {"query", K::Text}, {"limit", K::OptCount}};

// An optional entry can sit in the middle because values are found by key, not position: leaving
// out `rolePrompt` doesn't shift `tagsJson`. The tags arrive as a string, so parsing that JSON is
// left to the body.
constexpr ArgSpec kInsertCategory[] = {
    {"vaultRoot", K::Text}, {"label", K::Text}, {"rolePrompt", K::OptText}, {"tagsJson", K::Text}};
constexpr ArgSpec kAppendTags[] = {{"vaultRoot", K::Text}, {"categoryLabel", K::Text}, {"tagsJson", K::Text}};
constexpr ArgSpec kExportFile[] = {{"path", K::Text}, {"content", K::Text}};
constexpr ArgSpec kPatchPrefs[] = {{"vaultRoot", K::Text}, {"patchJson", K::Text}};

// A Record argument is decoded field by field from a JSON object. An array is accepted only when
// the record type sets `reads_elements`, and then its length must equal the number of fields.
constexpr ArgSpec kSetWorkspace[] = {{"app", K::App}, {"payload", K::Record, "ChatHistoryWorkspaceIn"}};
constexpr ArgSpec kListOpen[] = {{"app", K::App}, {"providerId", K::Text}};
constexpr ArgSpec kCreateSession[] = {{"app", K::App}, {"input", K::Record, "ChatHistoryCreateSessionIn"}};
constexpr ArgSpec kReplaceMessages[] = {
    {"app", K::App}, {"sessionId", K::Text}, {"messages", K::RecordList, "ChatHistoryMessageRow"}};
constexpr ArgSpec kSetStatus[] = {{"app", K::App}, {"sessionId", K::Text}, {"status", K::Text}};
constexpr ArgSpec kUpdateMeta[] = {
    {"app", K::App}, {"sessionId", K::Text}, {"patch", K::Record, "ChatHistoryUpdateSessionIn"}};
constexpr ArgSpec kRegisterTab[] = {{"app", K::App}, {"sessionId", K::Text}, {"providerId", K::Text}};
constexpr ArgSpec kDraft[] = {{"app", K::App}, {"sessionId", K::Text}, {"draft", K::Text}};
constexpr ArgSpec kUpdateSettings[] = {
    {"app", K::App}, {"sessionId", K::Text}, {"patch", K::Record, "ChatHistoryUpdateSessionSettingsIn"}};
constexpr ArgSpec kContextPaths[] = {{"app", K::App}, {"sessionId", K::Text}, {"paths", K::TextList}};

constexpr ArgSpec kInstallEmbedded[] = {{"vaultRoot", K::Text}, {"packId", K::Text}, {"forceReinstall", K::OptFlag}};
// Entry order decides which fault is reported: if both `packId` and `zipUrl` are missing, the
// error names `packId`.
constexpr ArgSpec kDownloadPack[] = {
    {"vaultRoot", K::Text}, {"packId", K::Text}, {"zipUrl", K::Text}, {"forceReinstall", K::OptFlag}};

// Each row gives name, arguments, result kind and, optionally, the task flag, which is false when
// left out. `{}` is an empty span, for a body without parameters. Names must be unique, since
// lookup stops at the first match. Binding passes only the argument kinds to its check, not the
// body's result type, so keep the result column in step by hand.
constexpr CommandSpec kCommands[] = {
    // Vault library and search index.
    {"get_default_vault_path", {}, RK::Text},
    {"vault_root_is_accessible", kVault, RK::Flag},
    {"watch_vault_folder", kAppVault, RK::Record},
    {"pick_vault_folder", kApp, RK::OptText, true},
    {"init_default_vault", {}, RK::Record},
    {"prepare_vault", kVault, RK::Record},
    {"prepare_empty_vault", kVault, RK::Record},
    {"prepare_existing_vault", kVault, RK::Text},
    {"list_vault_entries", kVault, RK::List},
    {"list_vault_entries_for_paths", kVaultPaths, RK::List},
    {"read_vault_markdown_file", kVaultRel, RK::Text},
    {"read_vault_markdown_note", kVaultRel, RK::Record},
    {"write_vault_markdown_file", kWrite, RK::Text},
    {"create_vault_markdown_file", kCreateEntry, RK::Text},
    {"create_vault_subfolder", kCreateEntry, RK::None},
    {"rename_vault_entry", kRename, RK::None},
    {"move_vault_entry", kMove, RK::None},
    {"delete_vault_entry", kVaultRel, RK::None},
    {"read_vault_image_data_url", kVaultRel, RK::Text},
    {"apply_vault_note_details", kDetails, RK::Record},
    {"patch_vault_markdown_title", kPatchTitle, RK::None},
    {"set_vault_markdown_searchable", kSearchable, RK::None},
    {"save_classified_vault_markdown", kClassified, RK::Record},
    {"import_external_markdown_files", kImportExternal, RK::List},
    {"import_pasted_markdown_files", kImportPasted, RK::List},
    {"read_external_markdown_utf8", kAbsolutePath, RK::Text},
    {"read_external_plain_text_utf8", kAbsolutePath, RK::Text},
    {"extract_pdf_plain_text_from_path", kAbsolutePath, RK::Text, true},
    {"extract_pdf_plain_text_from_bytes", kPdfBytes, RK::Text, true},
    {"list_watch_folder_markdown_candidates", kWatch, RK::List},
    {"rebuild_vault_search_index", kVault, RK::Count},
    {"backfill_vault_search_body_text", kVault, RK::Count},
    {"set_vault_document_embedding", kSetEmbedding, RK::None},
    {"set_vault_document_embeddings", kSetEmbeddings, RK::None},
    {"vault_document_has_embedding", kVaultRel, RK::Flag},
    {"list_vault_paths_missing_embeddings", kVaultLimit, RK::List},
    {"search_vault_by_embedding", kSearchEmbedding, RK::List},
    {"search_vault_by_keyword_frequency", kSearchKeyword, RK::List},
    // Vault catalogues.
    {"list_vault_taxonomy", kVault, RK::List},
    {"replace_vault_taxonomy", kVaultPayload, RK::None},
    {"insert_vault_taxonomy_category", kInsertCategory, RK::Id},
    {"append_vault_category_tags", kAppendTags, RK::None},
    {"list_vault_prompt_templates", kVault, RK::List},
    {"replace_vault_prompt_templates", kVaultPayload, RK::None},
    {"write_prompt_templates_export_file", kExportFile, RK::None},
    {"list_vault_prompt_output_presets", kVault, RK::List},
    {"replace_vault_prompt_output_presets", kVaultPayload, RK::None},
    {"get_vault_automation_prefs", kVault, RK::Record},
    {"set_vault_automation_prefs", kPatchPrefs, RK::Record},
    {"increment_manual_classified_save_count", kVault, RK::Record},
    // Chat history.
    {"chat_history_get_workspace", kApp, RK::Record},
    {"chat_history_set_workspace", kSetWorkspace, RK::None},
    {"chat_history_list_open_sessions", kListOpen, RK::List},
    {"chat_history_create_session", kCreateSession, RK::Text},
    {"chat_history_get_session", kAppSession, RK::Record},
    {"chat_history_replace_messages", kReplaceMessages, RK::None},
    {"chat_history_set_session_status", kSetStatus, RK::None},
    {"chat_history_update_session_meta", kUpdateMeta, RK::None},
    {"chat_history_register_tab", kRegisterTab, RK::None},
    {"chat_history_set_composer_draft", kDraft, RK::None},
    {"chat_history_get_session_settings", kAppSession, RK::Record},
    {"chat_history_update_session_settings", kUpdateSettings, RK::None},
    {"chat_history_replace_session_context_paths", kContextPaths, RK::None},
    // Memory packs.
    {"list_memory_pack_ids_on_disk", kVault, RK::List},
    {"install_embedded_memory_pack", kInstallEmbedded, RK::Record},
    {"download_and_install_memory_pack", kDownloadPack, RK::Record, true},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run and callers needn't copy
// it.
std::span<const CommandSpec> command_specs() { return kCommands; }

// Scans the table for an exact, case-sensitive match. The pointer refers to the static row, which
// lets bound bodies and their invokers keep it for later calls.
const CommandSpec* find_command_spec(std::string_view name) {
    for (const auto& spec : kCommands)
        if (spec.name == name) return &spec;
    // An unknown name gives null, which `bind` hands to `check_shape` before it builds an invoker.
    // Other callers must test for null before using the result.
    return nullptr;
}

}  // namespace qs
