#pragma once
// The records the chat-store commands exchange with the page: inputs decoded by the channel,
// replies written with their keys in field order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qs::chat {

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

    static Result<ChatHistorySessionSettingsIn> decode_fields(const Json& object);
    // What a session gets when its creation input carries no settings at all.
    static ChatHistorySessionSettingsIn creation_defaults(const std::string& model);
};

struct ChatHistoryCreateSessionIn {
    static constexpr std::string_view record_name = "ChatHistoryCreateSessionIn";
    std::string provider_id;
    std::string model;
    std::optional<std::string> title_preview;
    std::optional<ChatHistorySessionSettingsIn> settings;

    static Result<ChatHistoryCreateSessionIn> decode_fields(const Json& object);
};

struct ChatHistoryMessageRow {
    static constexpr std::string_view record_name = "ChatHistoryMessageRow";
    std::string role;
    std::string content;

    static Result<ChatHistoryMessageRow> decode_fields(const Json& object);
};
void to_json(Json& out, const ChatHistoryMessageRow& row);

// Absent or null in a patch leaves the column as stored.
struct ChatHistoryUpdateSessionIn {
    static constexpr std::string_view record_name = "ChatHistoryUpdateSessionIn";
    std::optional<std::string> title_preview;
    std::optional<std::string> rolling_summary;
    std::optional<std::string> vault_export_relpath;
    std::optional<std::string> model;

    static Result<ChatHistoryUpdateSessionIn> decode_fields(const Json& object);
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

    static Result<ChatHistoryUpdateSessionSettingsIn> decode_fields(const Json& object);
    // Whether any of the settings kept in the session row itself is given.
    bool touches_session_row() const;
};

struct ChatHistoryWorkspaceIn {
    static constexpr std::string_view record_name = "ChatHistoryWorkspaceIn";
    std::optional<std::string> last_active_session_id;
    std::optional<std::string> last_active_provider_id;
    std::vector<std::string> tab_session_ids;

    static Result<ChatHistoryWorkspaceIn> decode_fields(const Json& object);
};

struct ChatHistoryWorkspace {
    std::optional<std::string> last_active_session_id;
    std::optional<std::string> last_active_provider_id;
    std::vector<std::string> tab_session_ids;
};
void to_json(Json& out, const ChatHistoryWorkspace& workspace);

struct ChatHistorySessionSummary {
    std::string id;
    std::string provider_id;
    std::string model;
    std::optional<std::string> title_preview;
    std::optional<std::string> first_user_preview;
    std::string status;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    std::int64_t tab_order = 0;
};
void to_json(Json& out, const ChatHistorySessionSummary& summary);

struct ChatHistorySessionSettings {
    std::string mode;
    std::string tone;
    std::string template_stable_key;
    std::string web_search_pref;
    bool rich_replies = false;
    bool render_markdown = true;
    std::vector<std::string> context_paths;
    std::string composer_draft;
};
void to_json(Json& out, const ChatHistorySessionSettings& settings);

struct ChatHistorySessionDetail {
    ChatHistorySessionSummary session;
    std::vector<ChatHistoryMessageRow> messages;
    std::string composer_draft;
    ChatHistorySessionSettings settings;
};
void to_json(Json& out, const ChatHistorySessionDetail& detail);

}  // namespace qs::chat
