#include "commands/chat_history/chat_records.h"

#include "lib/command_binding.h"
#include "lib/decode_text.h"

namespace qs::chat {

Result<ChatHistorySessionSettingsIn> ChatHistorySessionSettingsIn::decode_fields(const Json& o) {
    QS_TRY(mode, field_text(o, "mode"));
    QS_TRY(tone, field_text(o, "tone"));
    QS_TRY(template_stable_key, field_text_or(o, "templateStableKey", ""));
    QS_TRY(web_search_pref, field_text_or(o, "webSearchPref", "auto"));
    QS_TRY(rich_replies, field_flag_or(o, "richReplies", false));
    QS_TRY(render_markdown, field_flag_or(o, "renderMarkdown", true));
    QS_TRY(context_paths, field_text_list_or_empty(o, "contextPaths"));
    QS_TRY(composer_draft, field_text_or(o, "composerDraft", ""));
    return ChatHistorySessionSettingsIn{std::move(mode), std::move(tone), std::move(template_stable_key),
        std::move(web_search_pref), rich_replies, render_markdown, std::move(context_paths), std::move(composer_draft)};
}

// Rich replies are on here, unlike a settings object that leaves the key out: a caller that
// sends no settings gets the full experience.
ChatHistorySessionSettingsIn ChatHistorySessionSettingsIn::creation_defaults(const std::string& model) {
    ChatHistorySessionSettingsIn in;
    in.mode = model;
    in.tone = "default";
    in.rich_replies = true;
    in.render_markdown = true;
    return in;
}

Result<ChatHistoryCreateSessionIn> ChatHistoryCreateSessionIn::decode_fields(const Json& o) {
    QS_TRY(provider_id, field_text(o, "providerId"));
    QS_TRY(model, field_text(o, "model"));
    QS_TRY(title_preview, field_opt_text(o, "titlePreview"));
    QS_TRY(settings, field_opt_record<ChatHistorySessionSettingsIn>(o, "settings"));
    return ChatHistoryCreateSessionIn{std::move(provider_id), std::move(model), std::move(title_preview),
                                      std::move(settings)};
}

Result<ChatHistoryMessageRow> ChatHistoryMessageRow::decode_fields(const Json& o) {
    QS_TRY(role, field_text(o, "role"));
    QS_TRY(content, field_text(o, "content"));
    return ChatHistoryMessageRow{std::move(role), std::move(content)};
}

Result<ChatHistoryUpdateSessionIn> ChatHistoryUpdateSessionIn::decode_fields(const Json& o) {
    QS_TRY(title_preview, field_opt_text(o, "titlePreview"));
    QS_TRY(rolling_summary, field_opt_text(o, "rollingSummary"));
    QS_TRY(vault_export_relpath, field_opt_text(o, "vaultExportRelpath"));
    QS_TRY(model, field_opt_text(o, "model"));
    return ChatHistoryUpdateSessionIn{std::move(title_preview), std::move(rolling_summary),
                                      std::move(vault_export_relpath), std::move(model)};
}

Result<ChatHistoryUpdateSessionSettingsIn> ChatHistoryUpdateSessionSettingsIn::decode_fields(const Json& o) {
    QS_TRY(mode, field_opt_text(o, "mode"));
    QS_TRY(tone, field_opt_text(o, "tone"));
    QS_TRY(template_stable_key, field_opt_text(o, "templateStableKey"));
    QS_TRY(web_search_pref, field_opt_text(o, "webSearchPref"));
    QS_TRY(rich_replies, field_opt_flag(o, "richReplies"));
    QS_TRY(render_markdown, field_opt_flag(o, "renderMarkdown"));
    QS_TRY(context_paths, field_opt_text_list(o, "contextPaths"));
    QS_TRY(composer_draft, field_opt_text(o, "composerDraft"));
    return ChatHistoryUpdateSessionSettingsIn{std::move(mode), std::move(tone), std::move(template_stable_key),
        std::move(web_search_pref), rich_replies, render_markdown, std::move(context_paths), std::move(composer_draft)};
}

bool ChatHistoryUpdateSessionSettingsIn::touches_session_row() const {
    return mode || tone || template_stable_key || web_search_pref || rich_replies || render_markdown ||
           composer_draft;
}

Result<ChatHistoryWorkspaceIn> ChatHistoryWorkspaceIn::decode_fields(const Json& o) {
    QS_TRY(last_active_session_id, field_opt_text(o, "lastActiveSessionId"));
    QS_TRY(last_active_provider_id, field_opt_text(o, "lastActiveProviderId"));
    QS_TRY(tab_session_ids, field_text_list(o, "tabSessionIds"));
    return ChatHistoryWorkspaceIn{std::move(last_active_session_id), std::move(last_active_provider_id),
                                  std::move(tab_session_ids)};
}

namespace {

Json text_or_null(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

void to_json(Json& out, const ChatHistoryMessageRow& row) {
    out = Json::object();
    out["role"] = row.role;
    out["content"] = row.content;
}

void to_json(Json& out, const ChatHistoryWorkspace& workspace) {
    out = Json::object();
    out["lastActiveSessionId"] = text_or_null(workspace.last_active_session_id);
    out["lastActiveProviderId"] = text_or_null(workspace.last_active_provider_id);
    out["tabSessionIds"] = workspace.tab_session_ids;
}

void to_json(Json& out, const ChatHistorySessionSummary& s) {
    out = Json::object();
    out["id"] = s.id;
    out["providerId"] = s.provider_id;
    out["model"] = s.model;
    out["titlePreview"] = text_or_null(s.title_preview);
    out["firstUserPreview"] = text_or_null(s.first_user_preview);
    out["status"] = s.status;
    out["createdAt"] = s.created_at;
    out["updatedAt"] = s.updated_at;
    out["tabOrder"] = s.tab_order;
}

void to_json(Json& out, const ChatHistorySessionSettings& s) {
    out = Json::object();
    out["mode"] = s.mode;
    out["tone"] = s.tone;
    out["templateStableKey"] = s.template_stable_key;
    out["webSearchPref"] = s.web_search_pref;
    out["richReplies"] = s.rich_replies;
    out["renderMarkdown"] = s.render_markdown;
    out["contextPaths"] = s.context_paths;
    out["composerDraft"] = s.composer_draft;
}

void to_json(Json& out, const ChatHistorySessionDetail& d) {
    out = Json::object();
    to_json(out["session"], d.session);
    Json messages = Json::array();
    for (const auto& row : d.messages) to_json(messages.emplace_back(), row);
    out["messages"] = std::move(messages);
    out["composerDraft"] = d.composer_draft;
    to_json(out["settings"], d.settings);
}

}  // namespace qs::chat
