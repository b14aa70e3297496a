#include "commands/chat_history/session_settings_store.h"

namespace qs::chat {
namespace {

Result<ChatHistorySessionSettings> read_settings_row(ChatDb& db, const std::string& session_id) {
    QS_TRY(stmt, Statement::prepare(db,
                                    "SELECT model, tone, template_stable_key, web_search_pref, rich_replies,"
                                    " render_markdown, composer_draft FROM chat_session WHERE id = ?1"));
    QS_CHECK(stmt.bind_text(1, session_id));
    QS_TRY(has_row, stmt.step());
    if (!has_row) return fail(std::string(kNoRows));
    ChatHistorySessionSettings s;
    QS_TRY(mode, stmt.text(0));
    QS_TRY(tone, stmt.text(1));
    QS_TRY(template_stable_key, stmt.text(2));
    QS_TRY(web_search_pref, stmt.text(3));
    QS_TRY(rich_replies, stmt.int64(4));
    QS_TRY(render_markdown, stmt.int64(5));
    QS_TRY(composer_draft, stmt.text(6));
    s.mode = std::move(mode);
    s.tone = std::move(tone);
    s.template_stable_key = std::move(template_stable_key);
    s.web_search_pref = std::move(web_search_pref);
    s.rich_replies = rich_replies != 0;
    s.render_markdown = render_markdown != 0;
    s.composer_draft = std::move(composer_draft);
    return s;
}

Result<std::vector<std::string>> read_context_paths(ChatDb& db, const std::string& session_id) {
    QS_TRY(stmt, lead("Could not prepare context paths: ",
                      Statement::prepare(db,
                                         "SELECT relative_path FROM chat_session_context_path"
                                         " WHERE session_id = ?1 ORDER BY sort_order ASC")));
    QS_CHECK(lead("Could not read context paths: ", stmt.bind_text(1, session_id)));
    std::vector<std::string> paths;
    QS_CHECK(lead("Context path row failed: ", each_row(stmt, [&]() -> Status {
                      QS_TRY(path, stmt.text(0));
                      paths.push_back(std::move(path));
                      return ok_status();
                  })));
    return paths;
}

}  // namespace

Result<ChatHistorySessionSettings> read_session_settings(ChatDb& db, const std::string& session_id) {
    QS_TRY(settings, lead("Could not read session settings: ", read_settings_row(db, session_id)));
    QS_TRY(paths, read_context_paths(db, session_id));
    settings.context_paths = std::move(paths);
    return settings;
}

Status write_session_context_paths(ChatDb& db, const std::string& session_id, const std::vector<std::string>& paths) {
    QS_CHECK(lead("Could not clear context paths: ",
                  run_write(db, "DELETE FROM chat_session_context_path WHERE session_id = ?1", session_id)));

    auto insert = [&]() -> Status {
        QS_TRY(stmt, Statement::prepare(db,
                                        "INSERT INTO chat_session_context_path (session_id, relative_path, sort_order)"
                                        " VALUES (?1, ?2, ?3)"));
        for (std::size_t i = 0; i < paths.size(); ++i) {
            stmt.reset();
            QS_CHECK(stmt.bind_all(session_id, paths[i], static_cast<std::int64_t>(i)));
            QS_CHECK(stmt.run());
        }
        return ok_status();
    };
    return lead("Could not insert context path: ", insert());
}

}  // namespace qs::chat
