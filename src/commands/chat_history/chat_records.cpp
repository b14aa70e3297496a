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

}  // namespace qs::chat
