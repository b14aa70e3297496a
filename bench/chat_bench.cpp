// Saving and reading back a long chat through the commands, beside the bare SQLite work of
// writing the same rows, so the figures show what opening, ids and decoding add; and one send in
// a long chat as the store sees it, beside the same send stored as whole-thread rewrites.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/command_harness.h"

namespace {

constexpr int kMessages = 500;

// One data folder and one session for the whole run, removed at exit.
struct ChatFixture {
    std::filesystem::path root;
    std::string session_id;
    qs::Json messages = qs::Json::array();

    ChatFixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qs-chat-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        auto created = qs::testing::call("chat_history_create_session",
                                         {{"input", {{"providerId", "gateway"}, {"model", "general"}}}});
        if (!created.ok) throw std::runtime_error(created.text);
        session_id = created.value.get<std::string>();
        // Replies are long and questions short, as in a real thread.
        for (int i = 0; i < kMessages; ++i) {
            bool user = i % 2 == 0;
            messages.push_back({{"role", user ? "user" : "assistant"},
                                {"content", std::string(user ? 120 : 1200, static_cast<char>('a' + i % 26))}});
        }
    }
    ~ChatFixture() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path db_path() const { return root / "com.corvanelle.quillstack" / "chat_history.sqlite"; }
};

ChatFixture& fixture() {
    static ChatFixture f;
    return f;
}

void expect_ok(const qs::testing::Answer& answer, benchmark::State& state) {
    if (!answer.ok) state.SkipWithError(answer.text.c_str());
}

// The same thread with its first message changed, so that a replace writes every row again.
qs::Json with_first(const qs::Json& messages, const std::string& text) {
    qs::Json out = messages;
    out[0]["content"] = text;
    return out;
}

qs::Json replace_args(const std::string& session_id, const qs::Json& messages) {
    return {{"sessionId", session_id}, {"messages", messages}};
}

void BM_ReplaceMessages500(benchmark::State& state) {
    auto& f = fixture();
    const qs::Json args[2] = {replace_args(f.session_id, with_first(f.messages, "one")),
                              replace_args(f.session_id, with_first(f.messages, "two"))};
    int turn = 0;
    for (auto _ : state) expect_ok(qs::testing::call("chat_history_replace_messages", args[turn++ % 2]), state);
}

// One send in a 500-message chat: the question stored before the reply streams, then the
// finished reply. `rewrite` stores it as the chat once did: three writes of the whole thread
// (the question, the reply, and the same thread again after the pause), each deleting and
// inserting every row. Each run starts from the stored 500 messages, set back outside the timing.
void send_in_long_chat(benchmark::State& state, bool rewrite) {
    auto& f = fixture();
    qs::Json asked = f.messages;
    asked.push_back({{"role", "user"}, {"content", std::string(120, 'q')}});
    qs::Json answered = asked;
    answered.push_back({{"role", "assistant"}, {"content", std::string(1200, 'r')}});
    std::vector<qs::Json> writes;
    if (rewrite)
        writes = {replace_args(f.session_id, with_first(asked, "one")),
                  replace_args(f.session_id, with_first(answered, "two")),
                  replace_args(f.session_id, with_first(answered, "three"))};
    else writes = {replace_args(f.session_id, asked), replace_args(f.session_id, answered)};
    const qs::Json start = replace_args(f.session_id, f.messages);
    for (auto _ : state) {
        state.PauseTiming();
        expect_ok(qs::testing::call("chat_history_replace_messages", start), state);
        state.ResumeTiming();
        for (const auto& w : writes) expect_ok(qs::testing::call("chat_history_replace_messages", w), state);
    }
    state.counters["store_calls"] = static_cast<double>(writes.size());
}

void BM_SendIn500MessageChat(benchmark::State& state) { send_in_long_chat(state, false); }
void BM_SendIn500MessageChatAsWholeRewrites(benchmark::State& state) { send_in_long_chat(state, true); }

void BM_GetSession500(benchmark::State& state) {
    auto& f = fixture();
    expect_ok(
        qs::testing::call("chat_history_replace_messages", {{"sessionId", f.session_id}, {"messages", f.messages}}),
        state);
    for (auto _ : state) expect_ok(qs::testing::call("chat_history_get_session", {{"sessionId", f.session_id}}), state);
}

void BM_ReplaceAndReadBack500(benchmark::State& state) {
    auto& f = fixture();
    const qs::Json args[2] = {replace_args(f.session_id, with_first(f.messages, "one")),
                              replace_args(f.session_id, with_first(f.messages, "two"))};
    int turn = 0;
    for (auto _ : state) {
        expect_ok(qs::testing::call("chat_history_replace_messages", args[turn++ % 2]), state);
        expect_ok(qs::testing::call("chat_history_get_session", {{"sessionId", f.session_id}}), state);
    }
}

void check(int rc, sqlite3* db, benchmark::State& state) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
}

// The floor: one connection, one transaction, one prepared insert, the same rows.
void BM_BareSqliteTransaction500(benchmark::State& state) {
    auto& f = fixture();
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& m : f.messages) rows.emplace_back(m["role"], m["content"]);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(sqlite3_open_v2(f.db_path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, state);
        check(sqlite3_exec(db, "PRAGMA foreign_keys = ON; BEGIN DEFERRED", nullptr, nullptr, nullptr), db, state);
        sqlite3_stmt* del = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM chat_message WHERE session_id = ?1", -1, &del, nullptr);
        sqlite3_bind_text(del, 1, f.session_id.c_str(), -1, SQLITE_STATIC);
        check(sqlite3_step(del), db, state);
        sqlite3_finalize(del);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO chat_message (id, session_id, role, content, created_at, seq)"
                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                           -1, &ins, nullptr);
        for (int i = 0; i < kMessages; ++i) {
            std::string id = "bare-" + std::to_string(i);
            sqlite3_bind_text(ins, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, f.session_id.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 3, rows[i].first.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 4, rows[i].second.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(ins, 5, 1);
            sqlite3_bind_int64(ins, 6, i);
            check(sqlite3_step(ins), db, state);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, state);
        sqlite3_close(db);
    }
}

BENCHMARK(BM_BareSqliteTransaction500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceMessages500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSession500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAndReadBack500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendIn500MessageChat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendIn500MessageChatAsWholeRewrites)->Unit(benchmark::kMillisecond);

}  // namespace
