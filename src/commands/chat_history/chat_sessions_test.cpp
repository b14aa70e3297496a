// Sessions and messages through the command channel, checked against the stored rows.
#include <regex>
#include <set>

#include "commands/chat_history/test_support/chat_store_fixture.h"

namespace qs::chat::testing {
namespace {

using ChatSessions = ChatStoreTest;

Json messages(std::initializer_list<std::pair<const char*, std::string>> items) {
    Json out = Json::array();
    for (const auto& [role, content] : items) out.push_back({{"role", role}, {"content", content}});
    return out;
}

// One walk through every command a chat meets, checking the rows after each step and the exact
// text of each reply, keys in field order.
TEST_F(ChatSessions, LifecycleThroughEveryCommand) {
    auto created = run("chat_history_create_session", {{"input",
                                                        {{"providerId", "gateway"},
                                                         {"model", "general"},
                                                         {"titlePreview", nullptr},
                                                         {"settings",
                                                          {{"mode", "general"},
                                                           {"tone", "default"},
                                                           {"templateStableKey", "brief"},
                                                           {"webSearchPref", "off"},
                                                           {"richReplies", true},
                                                           {"renderMarkdown", false},
                                                           {"contextPaths", {"notes/b.md", "a.md"}},
                                                           {"composerDraft", ""}}}}}});
    ASSERT_TRUE(created.ok) << created.text;
    const std::string id = created.value.get<std::string>();
    const std::string t0 = column(id, "created_at");
    EXPECT_EQ(rows("SELECT provider_id, model, title_preview, status, created_at = updated_at, tab_order, is_dirty,"
                   " composer_draft, tone, template_stable_key, web_search_pref, rich_replies, render_markdown,"
                   " rolling_summary, vault_export_relpath FROM chat_session"),
              (Rows{{"gateway", "general", "NULL", "open", "1", "0", "1", "", "default", "brief", "off", "1", "0",
                     "NULL", "NULL"}}));
    EXPECT_EQ(rows("SELECT session_id, relative_path, sort_order FROM chat_session_context_path ORDER BY sort_order"),
              (Rows{{id, "notes/b.md", "0"}, {id, "a.md", "1"}}));

    const std::string settings_text =
        R"({"mode":"general","tone":"default","templateStableKey":"brief","webSearchPref":"off",)"
        R"("richReplies":true,"renderMarkdown":false,"contextPaths":["notes/b.md","a.md"],"composerDraft":""})";
    auto summary_text = [&](const std::string& preview, const std::string& status, const std::string& updated,
                            const std::string& last_message = "null") {
        return R"({"id":")" + id + R"(","providerId":"gateway","model":"general","titlePreview":null,)" +
               R"("firstUserPreview":)" + preview + R"(,"status":")" + status + R"(","createdAt":)" + t0 +
               R"(,"updatedAt":)" + updated + R"(,"tabOrder":0,"lastMessageAt":)" + last_message + "}";
    };
    EXPECT_EQ(run("chat_history_get_session", {{"sessionId", id}}).text,
              R"({"session":)" + summary_text("null", "open", t0) + R"(,"messages":[],"composerDraft":"",)" +
                  R"("settings":)" + settings_text + "}");
    EXPECT_EQ(run("chat_history_list_open_sessions", {{"providerId", "gateway"}}).text,
              "[" + summary_text("null", "open", t0) + "]");

    exec("UPDATE chat_session SET updated_at = 1, is_dirty = 0");
    EXPECT_EQ(run("chat_history_replace_messages",
                  {{"sessionId", id}, {"messages", messages({{"user", "Hi"}, {"assistant", "Hello"}})}})
                  .text,
              "null");
    EXPECT_EQ(rows("SELECT session_id, role, content, seq, created_at = (SELECT updated_at FROM chat_session)"
                   " FROM chat_message ORDER BY seq"),
              (Rows{{id, "user", "Hi", "0", "1"}, {id, "assistant", "Hello", "1", "1"}}));
    EXPECT_EQ(column(id, "is_dirty"), "1");
    const std::string t1 = column(id, "updated_at");
    EXPECT_NE(t1, "1");
    EXPECT_EQ(run("chat_history_get_session", {{"sessionId", id}}).text,
              R"({"session":)" + summary_text(R"("Hi")", "open", t1, t1) +
                  R"(,"messages":[{"role":"user","content":"Hi"},{"role":"assistant","content":"Hello"}],)" +
                  R"("composerDraft":"","settings":)" + settings_text + "}");

    exec("UPDATE chat_session SET updated_at = 1");
    EXPECT_EQ(run("chat_history_set_session_status", {{"sessionId", id}, {"status", "closed"}}).text, "null");
    EXPECT_EQ(rows("SELECT status, updated_at > 1 FROM chat_session"), (Rows{{"closed", "1"}}));
    EXPECT_EQ(ok("chat_history_list_open_sessions", {{"providerId", "gateway"}}), Json::array());
    ok("chat_history_set_session_status", {{"sessionId", id}, {"status", "open"}});

    exec("UPDATE chat_session SET updated_at = 1");
    EXPECT_EQ(run("chat_history_update_session_meta",
                  {{"sessionId", id}, {"patch", {{"titlePreview", "Greetings"}, {"rollingSummary", "said hi"}}}})
                  .text,
              "null");
    EXPECT_EQ(rows("SELECT title_preview, rolling_summary, vault_export_relpath, model, updated_at > 1"
                   " FROM chat_session"),
              (Rows{{"Greetings", "said hi", "NULL", "general", "1"}}));

    exec("UPDATE chat_session SET updated_at = 1");
    EXPECT_EQ(run("chat_history_set_composer_draft", {{"sessionId", id}, {"draft", "half a thought"}}).text, "null");
    EXPECT_EQ(rows("SELECT composer_draft, updated_at > 1 FROM chat_session"), (Rows{{"half a thought", "1"}}));

    exec("UPDATE chat_session SET updated_at = 1");
    EXPECT_EQ(run("chat_history_update_session_settings",
                  {{"sessionId", id}, {"patch", {{"tone", "concise"}, {"contextPaths", {"c.md"}}}}})
                  .text,
              "null");
    EXPECT_EQ(rows("SELECT model, tone, template_stable_key, web_search_pref, rich_replies, render_markdown,"
                   " composer_draft, updated_at > 1 FROM chat_session"),
              (Rows{{"general", "concise", "brief", "off", "1", "0", "half a thought", "1"}}));
    EXPECT_EQ(run("chat_history_get_session_settings", {{"sessionId", id}}).text,
              R"({"mode":"general","tone":"concise","templateStableKey":"brief","webSearchPref":"off",)"
              R"("richReplies":true,"renderMarkdown":false,"contextPaths":["c.md"],"composerDraft":"half a thought"})");

    exec("UPDATE chat_session SET updated_at = 1");
    EXPECT_EQ(run("chat_history_replace_session_context_paths", {{"sessionId", id}, {"paths", {"z.md", "y.md"}}}).text,
              "null");
    EXPECT_EQ(rows("SELECT relative_path, sort_order FROM chat_session_context_path ORDER BY sort_order"),
              (Rows{{"z.md", "0"}, {"y.md", "1"}}));
    EXPECT_EQ(column(id, "updated_at > 1"), "1");
    Json detail = ok("chat_history_get_session", {{"sessionId", id}});
    EXPECT_EQ(detail["settings"]["contextPaths"], Json({"z.md", "y.md"}));
    EXPECT_EQ(detail["composerDraft"], "half a thought");
    EXPECT_EQ(detail["session"]["titlePreview"], "Greetings");
    // The updates since moved the session's time, not the time of its last message.
    EXPECT_EQ(detail["session"]["lastMessageAt"].dump(), t1);
}

struct CreateCase {
    const char* name;
    Json input;
    Rows session;  // model, title_preview, tone, template_stable_key, web_search_pref, rich, render, draft
    Rows paths;
};

TEST_F(ChatSessions, CreationStoresSettingsOrTheCreationDefaults) {
    const CreateCase cases[] = {
        {"no settings",
         {{"providerId", "gateway"}, {"model", "general"}},
         {{"general", "NULL", "default", "", "auto", "1", "1", ""}},
         {}},
        {"null settings",
         {{"providerId", "gateway"}, {"model", "research"}, {"settings", nullptr}, {"titlePreview", "T"}},
         {{"research", "T", "default", "", "auto", "1", "1", ""}},
         {}},
        {"sparse settings",
         {{"providerId", "p"}, {"model", "general"}, {"settings", {{"mode", "research"}, {"tone", "concise"}}}},
         {{"research", "NULL", "concise", "", "auto", "0", "1", ""}},
         {}},
        {"empty mode falls back to the model",
         {{"providerId", "p"},
          {"model", "general"},
          {"settings", {{"mode", ""}, {"tone", ""}, {"composerDraft", "d"}}}},
         {{"general", "NULL", "", "", "auto", "0", "1", "d"}},
         {}},
        {"paths in order",
         {{"providerId", "p"},
          {"model", "m"},
          {"settings", {{"mode", "m"}, {"tone", "t"}, {"contextPaths", {"b.md", "a.md"}}, {"extra", 1}}}},
         {{"m", "NULL", "t", "", "auto", "0", "1", ""}},
         {{"b.md", "0"}, {"a.md", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(app_dir());
        Json id = ok("chat_history_create_session", {{"input", c.input}});
        ASSERT_TRUE(id.is_string());
        EXPECT_EQ(rows("SELECT model, title_preview, tone, template_stable_key, web_search_pref, rich_replies,"
                       " render_markdown, composer_draft FROM chat_session WHERE id = '" +
                       id.get<std::string>() + "'"),
                  c.session);
        EXPECT_EQ(rows("SELECT relative_path, sort_order FROM chat_session_context_path ORDER BY sort_order"), c.paths);
    }
}

TEST_F(ChatSessions, IdsAreLowerCaseVersion4Uuids) {
    const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        std::string id = create_session();
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        seen.insert(id);
    }
    ok("chat_history_replace_messages",
       {{"sessionId", *seen.begin()}, {"messages", messages({{"user", "a"}, {"user", "b"}})}});
    for (const auto& row : rows("SELECT id FROM chat_message")) {
        EXPECT_TRUE(std::regex_match(row[0], shape)) << row[0];
        seen.insert(row[0]);
    }
    EXPECT_EQ(seen.size(), 22u);
}

TEST_F(ChatSessions, RepeatedContextPathUndoesTheWholeCreation) {
    EXPECT_EQ(error("chat_history_create_session",
                    {{"input",
                      {{"providerId", "gateway"},
                       {"model", "general"},
                       {"settings", {{"mode", "general"}, {"tone", "default"}, {"contextPaths", {"a.md", "a.md"}}}}}}}),
              "Could not insert context path: UNIQUE constraint failed: chat_session_context_path.session_id, "
              "chat_session_context_path.relative_path");
    EXPECT_EQ(value("SELECT count(*) FROM chat_session"), "0");
    EXPECT_EQ(value("SELECT count(*) FROM chat_session_context_path"), "0");
}

TEST_F(ChatSessions, FirstUserPreviewComesFromTheEarliestUserMessage) {
    const std::string long_text = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "é";
        return s;
    }();
    const std::string first_160 = long_text.substr(0, 160 * 2);
    struct Case {
        const char* name;
        Json messages;
        Json preview;
    } cases[] = {
        {"long message cut at 160 characters", messages({{"user", long_text}}), first_160},
        {"only assistant messages", messages({{"assistant", "a"}, {"assistant", "b"}}), nullptr},
        {"earliest user message wins", messages({{"assistant", "x"}, {"user", "first"}, {"user", "second"}}), "first"},
        {"roles compare exactly", messages({{"User", "no"}, {"system", "no"}}), nullptr},
    };
    std::string id = create_session();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ok("chat_history_replace_messages", {{"sessionId", id}, {"messages", c.messages}});
        Json detail = ok("chat_history_get_session", {{"sessionId", id}});
        EXPECT_EQ(detail["session"]["firstUserPreview"], c.preview);
        EXPECT_EQ(detail["messages"], c.messages);
        EXPECT_EQ(ok("chat_history_list_open_sessions", {{"providerId", "gateway"}})[0]["firstUserPreview"], c.preview);
    }
}

TEST_F(ChatSessions, OpenSessionListLeavesOutClosedExportedAndOtherProviders) {
    const std::string newest = create_session();
    const std::string older = create_session();
    const std::string closed = create_session();
    const std::string exported = create_session();
    const std::string export_cleared = create_session();
    const std::string odd_status = create_session();
    const std::string other = create_session("someone-else");
    exec("UPDATE chat_session SET updated_at = CASE id WHEN '" + newest + "' THEN 900 WHEN '" + older +
         "' THEN 100 WHEN '" + export_cleared + "' THEN 500 ELSE 700 END");
    ok("chat_history_set_session_status", {{"sessionId", closed}, {"status", "closed"}});
    ok("chat_history_update_session_meta",
       {{"sessionId", exported}, {"patch", {{"vaultExportRelpath", "Chats/x.md"}}}});
    ok("chat_history_update_session_meta",
       {{"sessionId", export_cleared}, {"patch", {{"vaultExportRelpath", "Chats/y.md"}}}});
    ok("chat_history_update_session_meta", {{"sessionId", export_cleared}, {"patch", {{"vaultExportRelpath", ""}}}});
    exec("UPDATE chat_session SET status = 'Open' WHERE id = '" + odd_status + "'");
    exec("UPDATE chat_session SET updated_at = 500 WHERE id = '" + export_cleared + "'");

    std::vector<std::string> listed;
    for (const auto& s : ok("chat_history_list_open_sessions", {{"providerId", "gateway"}})) listed.push_back(s["id"]);
    EXPECT_EQ(listed, (std::vector<std::string>{newest, export_cleared, older}));
    EXPECT_EQ(ok("chat_history_list_open_sessions", {{"providerId", "Gateway"}}), Json::array());
    EXPECT_EQ(ok("chat_history_list_open_sessions", {{"providerId", "someone-else"}}).size(), 1u);
}

// A replace writes what changed: the leading rows that are stored already keep their ids and
// times, the rest are written anew, and a list stored as it stands writes nothing.
TEST_F(ChatSessions, ReplacingMessagesWritesOnlyWhatChanged) {
    const std::string id = create_session();
    const Json thread = messages({{"user", "q"}, {"assistant", "a"}, {"system", "note"}});
    ok("chat_history_replace_messages", {{"sessionId", id}, {"messages", thread}});

    struct Case {
        const char* what;
        Json list;
        std::size_t kept;  // rows of the previous list left untouched
        bool touched;      // the session's time and dirty mark set
    };
    const Case cases[] = {
        {"the same list", thread, 3, false},
        {"one more message", messages({{"user", "q"}, {"assistant", "a"}, {"system", "note"}, {"user", "next"}}), 3,
         true},
        {"a changed middle", messages({{"user", "q"}, {"assistant", "other"}, {"system", "note"}, {"user", "next"}}), 1,
         true},
        {"a shorter list", messages({{"user", "q"}, {"assistant", "other"}}), 2, true},
        {"a changed role", messages({{"assistant", "q"}, {"assistant", "other"}}), 0, true},
        {"an empty list", Json::array(), 0, true},
        {"the first list again", thread, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Rows before = rows("SELECT id, created_at FROM chat_message ORDER BY seq");
        exec("UPDATE chat_message SET created_at = 5");
        exec("UPDATE chat_session SET updated_at = 1, is_dirty = 0");
        ok("chat_history_replace_messages", {{"sessionId", id}, {"messages", c.list}});
        EXPECT_EQ(ok("chat_history_get_session", {{"sessionId", id}})["messages"], c.list);
        Rows seqs;
        for (std::size_t i = 0; i < c.list.size(); ++i) seqs.push_back({std::to_string(i)});
        EXPECT_EQ(rows("SELECT seq FROM chat_message ORDER BY seq"), seqs);
        const Rows after = rows("SELECT id, created_at FROM chat_message ORDER BY seq");
        for (std::size_t i = 0; i < after.size(); ++i) {
            const bool kept = i < c.kept;
            EXPECT_EQ(after[i][1] == "5", kept) << "row " << i;
            if (kept) {
                EXPECT_EQ(after[i][0], before[i][0]) << "row " << i;
            } else if (i < before.size()) {
                EXPECT_NE(after[i][0], before[i][0]) << "row " << i;
            }
        }
        EXPECT_EQ(value("SELECT count(DISTINCT created_at) FROM chat_message WHERE created_at <> 5"),
                  after.size() > c.kept ? "1" : "0");
        EXPECT_EQ(rows("SELECT updated_at > 1, is_dirty FROM chat_session"),
                  (Rows{{c.touched ? "1" : "0", c.touched ? "1" : "0"}}));
    }

    // A closed session's thread can still be written.
    ok("chat_history_set_session_status", {{"sessionId", id}, {"status", "closed"}});
    ok("chat_history_replace_messages", {{"sessionId", id}, {"messages", Json::array()}});
    EXPECT_EQ(value("SELECT count(*) FROM chat_message"), "0");
}

TEST_F(ChatSessions, UnknownSessionIds) {
    const std::string id = create_session();
    ok("chat_history_replace_messages", {{"sessionId", id}, {"messages", messages({{"user", "kept"}})}});
    EXPECT_EQ(error("chat_history_get_session", {{"sessionId", "missing"}}),
              "Session not found: Query returned no rows");
    EXPECT_EQ(
        error("chat_history_replace_messages", {{"sessionId", "missing"}, {"messages", messages({{"user", "x"}})}}),
        "Could not insert message: FOREIGN KEY constraint failed");
    EXPECT_EQ(run("chat_history_replace_messages", {{"sessionId", "missing"}, {"messages", Json::array()}}).text,
              "null");
    EXPECT_EQ(rows("SELECT session_id, content FROM chat_message"), (Rows{{id, "kept"}}));
    EXPECT_EQ(ok("chat_history_list_open_sessions", {{"providerId", "nobody"}}), Json::array());
}

}  // namespace
}  // namespace qs::chat::testing
