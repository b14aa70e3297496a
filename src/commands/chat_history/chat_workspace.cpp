// The workspace row: the open tabs in order and the session that was active last.
#include <algorithm>

#include "commands/chat_history/chat_commands.h"
#include "commands/chat_history/chat_history_db.h"
#include "lib/decode_text.h"
#include "support/lead_in.h"

namespace qs::chat {
namespace {

constexpr std::string_view kUpdateWorkspace =
    "UPDATE chat_workspace SET last_active_session_id = ?1, last_active_provider_id = ?2, tab_json = ?3"
    " WHERE id = 1";

// Any JSON text whose value is an array of strings; the fault text names where it went wrong.
Result<std::vector<std::string>> parse_tab_list(const std::string& text) {
    Json value;
    try {
        value = Json::parse(text);
    } catch (const Json::parse_error& e) {
        // The reader's own text leads with a bracketed exception id that means nothing to a user.
        std::string_view what = e.what();
        if (auto close = what.find("] "); what.starts_with("[") && close != std::string_view::npos)
            what.remove_prefix(close + 2);
        return fail(std::string(what));
    }
    return read_text_list(value);
}

std::string tab_list_text(const std::vector<std::string>& ids) { return json_text(Json(ids)); }

}  // namespace

Result<ChatHistoryWorkspace> chat_history_get_workspace(const AppHandle& app) {
    QS_TRY(db, open_chat_history_db(app));
    ChatHistoryWorkspace workspace;
    std::string tab_json;
    auto read_row = [&]() -> Status {
        QS_TRY(stmt, db.prepare("SELECT last_active_session_id, last_active_provider_id, tab_json"
                                " FROM chat_workspace WHERE id = 1"));
        QS_CHECK(stmt.step_to_row());
        QS_TRY(session_id, stmt.strict_opt_text(0));
        QS_TRY(provider_id, stmt.strict_opt_text(1));
        QS_TRY(tabs_text, stmt.strict_text(2));
        workspace.last_active_session_id = std::move(session_id);
        workspace.last_active_provider_id = std::move(provider_id);
        tab_json = std::move(tabs_text);
        return ok_status();
    };
    QS_CHECK(with_lead_in(read_row(), "Could not read chat workspace: "));
    QS_TRY(tabs, with_lead_in(parse_tab_list(tab_json), "Invalid tab_json: "));
    workspace.tab_session_ids = std::move(tabs);
    return workspace;
}

// A missing row fails instead of reporting a write that stored nothing.
Result<Unit> chat_history_set_workspace(const AppHandle& app, const ChatHistoryWorkspaceIn& payload) {
    QS_TRY(db, open_chat_history_db(app));
    QS_TRY(changed, with_lead_in(db.run_write(kUpdateWorkspace, payload.last_active_session_id,
                                              payload.last_active_provider_id, tab_list_text(payload.tab_session_ids)),
                                 "Could not update chat workspace: "));
    if (changed == 0) return fail("Could not update chat workspace: " + std::string(sqlite::kNoRows));
    return Unit{};
}

Result<Unit> chat_history_register_tab(const AppHandle& app, const std::string& session_id,
                                       const std::string& provider_id) {
    QS_TRY(db, open_chat_history_db(app));
    auto read_tab_json = [&]() -> Result<std::string> {
        QS_TRY(stmt, db.prepare("SELECT tab_json FROM chat_workspace WHERE id = 1"));
        QS_CHECK(stmt.step_to_row());
        return stmt.strict_text(0);
    };
    QS_TRY(tab_json, with_lead_in(read_tab_json(), "Could not read workspace: "));
    QS_TRY(tabs, with_lead_in(parse_tab_list(tab_json), "tab_json: "));
    if (std::find(tabs.begin(), tabs.end(), session_id) == tabs.end()) tabs.push_back(session_id);
    QS_CHECK(with_lead_in(db.run_write(kUpdateWorkspace, session_id, provider_id, tab_list_text(tabs)),
                          "Could not register tab: "));
    return Unit{};
}

}  // namespace qs::chat
