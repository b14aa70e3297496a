#include "commands/chat_history/chat_records.h"

namespace qs::chat {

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

bool ChatHistoryUpdateSessionSettingsIn::touches_session_row() const {
    return mode || tone || template_stable_key || web_search_pref || rich_replies || render_markdown || composer_draft;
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
    out["lastMessageAt"] = s.last_message_at ? Json(*s.last_message_at) : Json(nullptr);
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
