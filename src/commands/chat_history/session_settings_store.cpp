#include "commands/chat_history/session_settings_store.h"

#include "support/lead_in.h"

namespace qs::chat {
namespace {

Result<ChatHistorySessionSettings> read_settings_row(sqlite::Database& db, const std::string& session_id) {
    QS_TRY(stmt, db.prepare("SELECT model, tone, template_stable_key, web_search_pref, rich_replies,"
                            " render_markdown, composer_draft FROM chat_session WHERE id = ?1"));
    QS_CHECK(stmt.bind(1, session_id).step_to_row());
    ChatHistorySessionSettings s;
    QS_TRY(mode, stmt.strict_text(0));
    QS_TRY(tone, stmt.strict_text(1));
    QS_TRY(template_stable_key, stmt.strict_text(2));
    QS_TRY(web_search_pref, stmt.strict_text(3));
    QS_TRY(rich_replies, stmt.strict_int64(4));
    QS_TRY(render_markdown, stmt.strict_int64(5));
    QS_TRY(composer_draft, stmt.strict_text(6));
    s.mode = std::move(mode);
    s.tone = std::move(tone);
    s.template_stable_key = std::move(template_stable_key);
    s.web_search_pref = std::move(web_search_pref);
    s.rich_replies = rich_replies != 0;
    s.render_markdown = render_markdown != 0;
    s.composer_draft = std::move(composer_draft);
    return s;
}

Result<std::vector<std::string>> read_context_paths(sqlite::Database& db, const std::string& session_id) {
    QS_TRY(stmt, with_lead_in(db.prepare("SELECT relative_path FROM chat_session_context_path"
                                         " WHERE session_id = ?1 ORDER BY sort_order ASC"),
                              "Could not prepare context paths: "));
    QS_CHECK(with_lead_in(stmt.bind(1, session_id).bind_status(), "Could not read context paths: "));
    std::vector<std::string> paths;
    auto read_row = [&]() -> Status {
        QS_TRY(path, stmt.strict_text(0));
        paths.push_back(std::move(path));
        return ok_status();
    };
    QS_CHECK(with_lead_in(sqlite::each_row(stmt, read_row), "Context path row failed: "));
    return paths;
}

}  // namespace

Result<ChatHistorySessionSettings> read_session_settings(sqlite::Database& db, const std::string& session_id) {
    QS_TRY(settings, with_lead_in(read_settings_row(db, session_id), "Could not read session settings: "));
    QS_TRY(paths, read_context_paths(db, session_id));
    settings.context_paths = std::move(paths);
    return settings;
}

Status write_session_context_paths(sqlite::Database& db, const std::string& session_id,
                                   const std::vector<std::string>& paths) {
    QS_CHECK(with_lead_in(db.run_write("DELETE FROM chat_session_context_path WHERE session_id = ?1", session_id),
                          "Could not clear context paths: "));

    auto insert = [&]() -> Status {
        QS_TRY(stmt, db.prepare("INSERT INTO chat_session_context_path (session_id, relative_path, sort_order)"
                                " VALUES (?1, ?2, ?3)"));
        for (std::size_t i = 0; i < paths.size(); ++i) {
            stmt.reset();
            QS_CHECK(stmt.bind_all(session_id, paths[i], static_cast<std::int64_t>(i)).run());
        }
        return ok_status();
    };
    return with_lead_in(insert(), "Could not insert context path: ");
}

}  // namespace qs::chat
