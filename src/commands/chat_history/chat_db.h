#pragma once
// A thin hold on one SQLite connection of the chat store: the connection, prepared statements
// with bound parameters, and a deferred transaction that rolls back unless committed. Every
// failure carries the database's own text; callers put their step's lead-in before it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qs::chat {

// The text single-row reads give when the query finds no row.
inline constexpr std::string_view kNoRows = "Query returned no rows";

class ChatDb {
public:
    // Opens the file read-write, creating it when missing, for use by one thread.
    static Result<ChatDb> open(const std::string& path);

    ChatDb(ChatDb&& other) noexcept;
    ChatDb& operator=(ChatDb&& other) noexcept;
    ChatDb(const ChatDb&) = delete;
    ChatDb& operator=(const ChatDb&) = delete;
    ~ChatDb();

    sqlite3* handle() const { return m_db; }
    std::string error_text() const;
    // Runs statements without parameters, one after the other, stopping at the first failure.
    Status exec(const char* sql);
    bool in_transaction() const;
    // Rows written by the last INSERT, UPDATE or DELETE.
    std::int64_t changes() const;

private:
    explicit ChatDb(sqlite3* db) : m_db(db) {}
    sqlite3* m_db = nullptr;
};

class Statement {
public:
    static Result<Statement> prepare(ChatDb& db, std::string_view sql);

    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1, as in the SQL text.
    Status bind_text(int index, std::string_view value);
    Status bind_opt_text(int index, const std::optional<std::string>& value);
    Status bind_int64(int index, std::int64_t value);
    // Binds ?1, ?2, ... in the order given.
    template <class... Params>
    Status bind_all(const Params&... params) {
        Status status = ok_status();
        int index = 0;
        ((status = status.ok() ? bind_one(++index, params) : std::move(status)), ...);
        return status;
    }

    // True when a row is ready, false when the statement is done.
    Result<bool> step();
    // Steps a statement that returns no rows.
    Status run();
    // Rewinds the statement and clears its bindings so it can run again with new values.
    void reset();

    // Column readers refuse a value of another storage class, naming the column.
    Result<std::string> text(int column) const;
    Result<std::optional<std::string>> opt_text(int column) const;
    Result<std::int64_t> int64(int column) const;

private:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    Status bind_one(int index, const std::string& value) { return bind_text(index, value); }
    Status bind_one(int index, std::string_view value) { return bind_text(index, value); }
    Status bind_one(int index, const std::optional<std::string>& value) { return bind_opt_text(index, value); }
    Status bind_one(int index, std::int64_t value) { return bind_int64(index, value); }
    CommandError column_type_error(int column) const;
    Status bind_result(int rc);

    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
};

// "BEGIN DEFERRED" on construction; the destructor rolls back whatever is not committed,
// ignoring a failure of that rollback so the failed step's message is the one reported.
class Transaction {
public:
    static Result<Transaction> begin(ChatDb& db);

    Transaction(Transaction&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    Status commit();

private:
    explicit Transaction(ChatDb* db) : m_db(db) {}
    void roll_back();
    ChatDb* m_db;
};

// Runs one writing statement with its parameters bound in order; the rows it changed.
template <class... Params>
Result<std::int64_t> run_write(ChatDb& db, std::string_view sql, const Params&... params) {
    QS_TRY(stmt, Statement::prepare(db, sql));
    QS_CHECK(stmt.bind_all(params...));
    QS_CHECK(stmt.run());
    return db.changes();
}

// Steps through every row, handing each to `on_row` while the statement sits on it.
template <class OnRow>
Status each_row(Statement& stmt, OnRow&& on_row) {
    for (;;) {
        QS_TRY(has_row, stmt.step());
        if (!has_row) return ok_status();
        QS_CHECK(on_row());
    }
}

// Puts a step's lead-in before a failure's text.
template <class T>
Result<T> lead(std::string_view lead_in, Result<T> result) {
    if (result.ok()) return result;
    return fail(std::string(lead_in) + result.error());
}

}  // namespace qs::chat
