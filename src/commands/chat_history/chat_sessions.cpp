// Creating, reading and listing chat sessions, and replacing a session's messages.
#include "commands/chat_history/chat_commands.h"
#include "commands/chat_history/chat_history_db.h"
#include "commands/chat_history/chat_ids.h"
#include "commands/chat_history/session_settings_store.h"
#include "support/lead_in.h"

namespace qs::chat {
namespace {

constexpr std::size_t kUnchanged = static_cast<std::size_t>(-1);

constexpr std::string_view kSummarySelect =
    "SELECT s.id, s.provider_id, s.model, s.title_preview,"
    " (SELECT substr(m.content, 1, 160) FROM chat_message m"
    "  WHERE m.session_id = s.id AND m.role = 'user' ORDER BY m.seq ASC LIMIT 1) AS first_user_preview,"
    " s.status, s.created_at, s.updated_at, s.tab_order,"
    " (SELECT max(m.created_at) FROM chat_message m WHERE m.session_id = s.id) AS last_message_at"
    " FROM chat_session s";

Result<ChatHistorySessionSummary> read_summary_row(const sqlite::Statement& stmt) {
    QS_TRY(id, stmt.strict_text(0));
    QS_TRY(provider_id, stmt.strict_text(1));
    QS_TRY(model, stmt.strict_text(2));
    QS_TRY(title_preview, stmt.strict_opt_text(3));
    QS_TRY(first_user_preview, stmt.strict_opt_text(4));
    QS_TRY(status, stmt.strict_text(5));
    QS_TRY(created_at, stmt.strict_int64(6));
    QS_TRY(updated_at, stmt.strict_int64(7));
    QS_TRY(tab_order, stmt.strict_int64(8));
    std::optional<std::int64_t> last_message_at;
    if (!stmt.column_is_null(9)) {
        QS_TRY(at, stmt.strict_int64(9));
        last_message_at = at;
    }
    return ChatHistorySessionSummary{std::move(id),
                                     std::move(provider_id),
                                     std::move(model),
                                     std::move(title_preview),
                                     std::move(first_user_preview),
                                     std::move(status),
                                     created_at,
                                     updated_at,
                                     tab_order,
                                     last_message_at};
}

Result<ChatHistorySessionSummary> read_summary(sqlite::Database& db, const std::string& session_id) {
    QS_TRY(stmt, db.prepare(std::string(kSummarySelect) + " WHERE s.id = ?1"));
    QS_CHECK(stmt.bind(1, session_id).step_to_row());
    return read_summary_row(stmt);
}

Result<std::vector<ChatHistoryMessageRow>> read_messages(sqlite::Database& db, const std::string& session_id) {
    QS_TRY(stmt, with_lead_in(db.prepare("SELECT role, content FROM chat_message WHERE session_id = ?1"
                                         " ORDER BY seq ASC"),
                              "Could not prepare messages: "));
    QS_CHECK(with_lead_in(stmt.bind(1, session_id).bind_status(), "Could not list messages: "));
    std::vector<ChatHistoryMessageRow> rows;
    auto read_row = [&]() -> Status {
        QS_TRY(role, stmt.strict_text(0));
        QS_TRY(content, stmt.strict_text(1));
        rows.push_back(ChatHistoryMessageRow{std::move(role), std::move(content)});
        return ok_status();
    };
    QS_CHECK(with_lead_in(sqlite::each_row(stmt, read_row), "Message row failed: "));
    return rows;
}

// The detail carries the draft twice; this copy is best effort and never fails the read.
std::string read_draft(sqlite::Database& db, const std::string& session_id) {
    auto stmt = db.prepare("SELECT composer_draft FROM chat_session WHERE id = ?1");
    if (!stmt.ok() || !stmt->bind(1, session_id).step_to_row().ok()) return "";
    auto draft = stmt->strict_text(0);
    return draft.ok() ? std::move(draft).value() : std::string();
}

Status insert_session(sqlite::Database& db, const std::string& id, const ChatHistoryCreateSessionIn& input,
                      const ChatHistorySessionSettingsIn& settings, const std::string& mode, std::int64_t now) {
    auto written = db.run_write(
        "INSERT INTO chat_session (id, provider_id, model, title_preview, status,"
        " created_at, updated_at, tab_order, is_dirty, composer_draft, tone,"
        " template_stable_key, web_search_pref, rich_replies, render_markdown)"
        " VALUES (?1, ?2, ?3, ?4, 'open', ?5, ?5, 0, 1, ?6, ?7, ?8, ?9, ?10, ?11)",
        id, input.provider_id, mode, input.title_preview, now, settings.composer_draft, settings.tone,
        settings.template_stable_key, settings.web_search_pref, std::int64_t{settings.rich_replies ? 1 : 0},
        std::int64_t{settings.render_markdown ? 1 : 0});
    if (!written.ok()) return std::move(written).take_error();
    return ok_status();
}

Status insert_messages(sqlite::Database& db, const std::string& session_id,
                       const std::vector<ChatHistoryMessageRow>& messages, std::size_t from, std::int64_t now) {
    QS_TRY(stmt, db.prepare("INSERT INTO chat_message (id, session_id, role, content, created_at, seq)"
                            " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    for (std::size_t i = from; i < messages.size(); ++i) {
        QS_TRY(id, new_uuid_v4());
        stmt.reset();
        QS_CHECK(stmt.bind_all(id, session_id, messages[i].role, messages[i].content, now, static_cast<std::int64_t>(i))
                     .run());
    }
    return ok_status();
}

// How many of the submitted messages, from the first, are stored already at their own position.
// A send only adds to the end of a thread, so a long chat's earlier rows are neither deleted nor
// written again.
Result<std::size_t> stored_prefix(sqlite::Database& db, const std::string& session_id,
                                  const std::vector<ChatHistoryMessageRow>& messages) {
    QS_TRY(stmt, db.prepare("SELECT seq, role, content FROM chat_message WHERE session_id = ?1 ORDER BY seq ASC"));
    QS_CHECK(stmt.bind(1, session_id).bind_status());
    std::size_t same = 0;
    bool differs = false;
    std::size_t stored = 0;
    auto read_row = [&]() -> Status {
        ++stored;
        if (differs || same >= messages.size()) {
            differs = true;
            return ok_status();
        }
        QS_TRY(seq, stmt.strict_int64(0));
        QS_TRY(role, stmt.strict_text(1));
        QS_TRY(content, stmt.strict_text(2));
        const auto& wanted = messages[same];
        if (seq == static_cast<std::int64_t>(same) && role == wanted.role && content == wanted.content) ++same;
        else differs = true;
        return ok_status();
    };
    QS_CHECK(sqlite::each_row(stmt, read_row));
    // Every stored row matched and the list is no longer: nothing to write at all.
    if (!differs && stored == messages.size()) return kUnchanged;
    return same;
}

}  // namespace

Result<std::string> chat_history_create_session(const AppHandle& app, const ChatHistoryCreateSessionIn& input) {
    QS_TRY(db, open_chat_history_db(app));
    QS_TRY(id, new_uuid_v4());
    const std::int64_t now = now_millis();
    const ChatHistorySessionSettingsIn settings =
        input.settings ? *input.settings : ChatHistorySessionSettingsIn::creation_defaults(input.model);
    const std::string& mode = settings.mode.empty() ? input.model : settings.mode;

    QS_TRY(tx, sqlite::Transaction::begin(db));
    QS_CHECK(with_lead_in(insert_session(db, id, input, settings, mode, now), "Could not create session: "));
    QS_CHECK(write_session_context_paths(db, id, settings.context_paths));
    QS_CHECK(tx.commit());
    return id;
}

Result<ChatHistorySessionDetail> chat_history_get_session(const AppHandle& app, const std::string& session_id) {
    QS_TRY(db, open_chat_history_db(app));
    ChatHistorySessionDetail detail;
    QS_TRY(summary, with_lead_in(read_summary(db, session_id), "Session not found: "));
    QS_TRY(messages, read_messages(db, session_id));
    detail.composer_draft = read_draft(db, session_id);
    QS_TRY(settings, read_session_settings(db, session_id));
    detail.session = std::move(summary);
    detail.messages = std::move(messages);
    detail.settings = std::move(settings);
    return detail;
}

Result<std::vector<ChatHistorySessionSummary>> chat_history_list_open_sessions(const AppHandle& app,
                                                                               const std::string& provider_id) {
    QS_TRY(db, open_chat_history_db(app));
    QS_TRY(stmt, with_lead_in(db.prepare(std::string(kSummarySelect) +
                                         " WHERE s.provider_id = ?1 AND s.status = 'open'"
                                         " AND (s.vault_export_relpath IS NULL OR s.vault_export_relpath = '')"
                                         " ORDER BY s.tab_order ASC, s.updated_at DESC"),
                              "Could not prepare session list: "));
    QS_CHECK(with_lead_in(stmt.bind(1, provider_id).bind_status(), "Could not list sessions: "));
    std::vector<ChatHistorySessionSummary> sessions;
    auto read_row = [&]() -> Status {
        QS_TRY(summary, read_summary_row(stmt));
        sessions.push_back(std::move(summary));
        return ok_status();
    };
    QS_CHECK(with_lead_in(sqlite::each_row(stmt, read_row), "Session row failed: "));
    return sessions;
}

Result<Unit> chat_history_replace_messages(const AppHandle& app, const std::string& session_id,
                                           const std::vector<ChatHistoryMessageRow>& messages) {
    QS_TRY(db, open_chat_history_db(app));
    QS_TRY(tx, sqlite::Transaction::begin(db));
    QS_TRY(keep, with_lead_in(stored_prefix(db, session_id, messages), "Could not clear messages: "));
    // A thread stored as it stands is not a change: its chat keeps the time of its last message.
    if (keep == kUnchanged) return Unit{};
    QS_CHECK(with_lead_in(db.run_write("DELETE FROM chat_message WHERE session_id = ?1 AND seq >= ?2", session_id,
                                       static_cast<std::int64_t>(keep)),
                          "Could not clear messages: "));
    const std::int64_t now = now_millis();
    QS_CHECK(with_lead_in(insert_messages(db, session_id, messages, keep, now), "Could not insert message: "));
    QS_CHECK(with_lead_in(
        db.run_write("UPDATE chat_session SET updated_at = ?1, is_dirty = 1 WHERE id = ?2", now, session_id),
        "Could not touch session: "));
    QS_CHECK(tx.commit());
    return Unit{};
}

}  // namespace qs::chat
