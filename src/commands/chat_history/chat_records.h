#pragma once
// The records the chat-store commands exchange with the page: inputs decoded by the channel,
// replies written by it, both from each record's field list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "lib/decode_text.h"
#include "lib/record_shape.h"
#include "support/json.h"
#include "support/result.h"

namespace qs::chat {

using qs::to_json;

// The settings of a new session. A key that is present must hold its type: null is refused.
struct ChatHistorySessionSettingsIn {
    static constexpr std::string_view record_name = "ChatHistorySessionSettingsIn";
    std::string mode;
    std::string tone;
    std::string template_stable_key;
    std::string web_search_pref = "auto";
    bool rich_replies = false;
    bool render_markdown = true;
    std::vector<std::string> context_paths;
    std::string composer_draft;

    // Every key but the first two may be left out: it then keeps the default above.
    static auto members() {
        using R = ChatHistorySessionSettingsIn;
        return std::tuple{record_field("mode", &R::mode),
                          record_field("tone", &R::tone),
                          record_field_or_default("templateStableKey", &R::template_stable_key),
                          record_field_or_default("webSearchPref", &R::web_search_pref),
                          record_field_or_default("richReplies", &R::rich_replies),
                          record_field_or_default("renderMarkdown", &R::render_markdown),
                          record_field_or_default("contextPaths", &R::context_paths),
                          record_field_or_default("composerDraft", &R::composer_draft)};
    }
    // What a session gets when its creation input carries no settings at all.
    static ChatHistorySessionSettingsIn creation_defaults(const std::string& model);
};

struct ChatHistoryCreateSessionIn {
    static constexpr std::string_view record_name = "ChatHistoryCreateSessionIn";
    std::string provider_id;
    std::string model;
    std::optional<std::string> title_preview;
    std::optional<ChatHistorySessionSettingsIn> settings;

    static auto members() {
        using R = ChatHistoryCreateSessionIn;
        return std::tuple{record_field("providerId", &R::provider_id), record_field("model", &R::model),
                          record_field("titlePreview", &R::title_preview), record_field("settings", &R::settings)};
    }
};

struct ChatHistoryMessageRow {
    static constexpr std::string_view record_name = "ChatHistoryMessageRow";
    std::string role;
    std::string content;

    static auto members() {
        return std::tuple{record_field("role", &ChatHistoryMessageRow::role),
                          record_field("content", &ChatHistoryMessageRow::content)};
    }
};

// Absent or null in a patch leaves the column as stored.
struct ChatHistoryUpdateSessionIn {
    static constexpr std::string_view record_name = "ChatHistoryUpdateSessionIn";
    std::optional<std::string> title_preview;
    std::optional<std::string> rolling_summary;
    std::optional<std::string> vault_export_relpath;
    std::optional<std::string> model;

    static auto members() {
        using R = ChatHistoryUpdateSessionIn;
        return std::tuple{
            record_field("titlePreview", &R::title_preview), record_field("rollingSummary", &R::rolling_summary),
            record_field("vaultExportRelpath", &R::vault_export_relpath), record_field("model", &R::model)};
    }
};

struct ChatHistoryUpdateSessionSettingsIn {
    static constexpr std::string_view record_name = "ChatHistoryUpdateSessionSettingsIn";
    std::optional<std::string> mode;
    std::optional<std::string> tone;
    std::optional<std::string> template_stable_key;
    std::optional<std::string> web_search_pref;
    std::optional<bool> rich_replies;
    std::optional<bool> render_markdown;
    std::optional<std::vector<std::string>> context_paths;
    std::optional<std::string> composer_draft;

    static auto members() {
        using R = ChatHistoryUpdateSessionSettingsIn;
        return std::tuple{record_field("mode", &R::mode),
                          record_field("tone", &R::tone),
                          record_field("templateStableKey", &R::template_stable_key),
                          record_field("webSearchPref", &R::web_search_pref),
                          record_field("richReplies", &R::rich_replies),
                          record_field("renderMarkdown", &R::render_markdown),
                          record_field("contextPaths", &R::context_paths),
                          record_field("composerDraft", &R::composer_draft)};
    }
    // Whether any of the settings kept in the session row itself is given.
    bool touches_session_row() const;
};

struct ChatHistoryWorkspaceIn {
    static constexpr std::string_view record_name = "ChatHistoryWorkspaceIn";
    std::optional<std::string> last_active_session_id;
    std::optional<std::string> last_active_provider_id;
    std::vector<std::string> tab_session_ids;

    static auto members() {
        using R = ChatHistoryWorkspaceIn;
        return std::tuple{record_field("lastActiveSessionId", &R::last_active_session_id),
                          record_field("lastActiveProviderId", &R::last_active_provider_id),
                          record_field("tabSessionIds", &R::tab_session_ids)};
    }
};

struct ChatHistoryWorkspace {
    static constexpr std::string_view record_name = "ChatHistoryWorkspace";
    std::optional<std::string> last_active_session_id;
    std::optional<std::string> last_active_provider_id;
    std::vector<std::string> tab_session_ids;

    static auto members() {
        using R = ChatHistoryWorkspace;
        return std::tuple{record_field("lastActiveSessionId", &R::last_active_session_id),
                          record_field("lastActiveProviderId", &R::last_active_provider_id),
                          record_field("tabSessionIds", &R::tab_session_ids)};
    }
};

struct ChatHistorySessionSummary {
    static constexpr std::string_view record_name = "ChatHistorySessionSummary";
    std::string id;
    std::string provider_id;
    std::string model;
    std::optional<std::string> title_preview;
    std::optional<std::string> first_user_preview;
    std::string status;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    std::int64_t tab_order = 0;
    // When the newest stored message was first written; none for a chat without messages.
    std::optional<std::int64_t> last_message_at;

    static auto members() {
        using R = ChatHistorySessionSummary;
        return std::tuple{record_field("id", &R::id),
                          record_field("providerId", &R::provider_id),
                          record_field("model", &R::model),
                          record_field("titlePreview", &R::title_preview),
                          record_field("firstUserPreview", &R::first_user_preview),
                          record_field("status", &R::status),
                          record_field("createdAt", &R::created_at),
                          record_field("updatedAt", &R::updated_at),
                          record_field("tabOrder", &R::tab_order),
                          record_field("lastMessageAt", &R::last_message_at)};
    }
};

struct ChatHistorySessionSettings {
    static constexpr std::string_view record_name = "ChatHistorySessionSettings";
    std::string mode;
    std::string tone;
    std::string template_stable_key;
    std::string web_search_pref;
    bool rich_replies = false;
    bool render_markdown = true;
    std::vector<std::string> context_paths;
    std::string composer_draft;

    static auto members() {
        using R = ChatHistorySessionSettings;
        return std::tuple{record_field("mode", &R::mode),
                          record_field("tone", &R::tone),
                          record_field("templateStableKey", &R::template_stable_key),
                          record_field("webSearchPref", &R::web_search_pref),
                          record_field("richReplies", &R::rich_replies),
                          record_field("renderMarkdown", &R::render_markdown),
                          record_field("contextPaths", &R::context_paths),
                          record_field("composerDraft", &R::composer_draft)};
    }
};

struct ChatHistorySessionDetail {
    static constexpr std::string_view record_name = "ChatHistorySessionDetail";
    ChatHistorySessionSummary session;
    std::vector<ChatHistoryMessageRow> messages;
    std::string composer_draft;
    ChatHistorySessionSettings settings;

    static auto members() {
        using R = ChatHistorySessionDetail;
        return std::tuple{record_field("session", &R::session), record_field("messages", &R::messages),
                          record_field("composerDraft", &R::composer_draft), record_field("settings", &R::settings)};
    }
};

}  // namespace qs::chat
