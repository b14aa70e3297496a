#pragma once
// SQLite connections and statements as owned handles. Every failure carries SQLite's own
// message text alone, so that each caller puts its own lead-in before it.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace qs::sqlite {

// Read-write, created when missing, URI names, no per-connection mutex, and never through a
// symbolic link at the file itself.
inline constexpr int kDefaultOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
inline constexpr int kBusyTimeoutMs = 5000;

// The text reads that need a row give when the query finds none.
inline constexpr std::string_view kNoRows = "Query returned no rows";

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1, as ?1, ?2 … in the SQL text.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind_null(int index);
    Statement& bind(int index, const std::optional<std::string>& text);
    // Binds ?1, ?2 … in the order given.
    template <class... Params>
    Statement& bind_all(const Params&... params) {
        int index = 0;
        (bind(++index, params), ...);
        return *this;
    }
    // The first failed binding since the last reset. Step reports it too; this is for a caller
    // that puts its own lead-in before a binding failure.
    Status bind_status() const;

    // True when a row is ready, false when the statement has finished.
    Result<bool> step();
    // Steps until the statement finishes; for statements that return no rows.
    Status run();
    // Steps to the first row, failing with kNoRows when there is none.
    Status step_to_row();
    // Clears the bindings and makes the statement ready to run again.
    void reset();

    std::int64_t column_int64(int column) const;
    double column_double(int column) const;
    std::string column_text(int column) const;
    // The column's text without a copy; valid until the next step, reset or column call on it.
    std::string_view column_text_view(int column) const;
    std::optional<std::string> column_opt_text(int column) const;
    bool column_is_null(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL: the stored type.
    int column_type(int column) const;
    int column_count() const;

    // Readers that refuse a value of another storage class (a NULL too, except for
    // strict_opt_text) and text that is not valid UTF-8, naming the column in their failure.
    Result<std::string> strict_text(int column) const;
    // The same without a copy, valid as long as column_text_view's answer is.
    Result<std::string_view> strict_text_view(int column) const;
    Result<std::optional<std::string>> strict_opt_text(int column) const;
    Result<std::int64_t> strict_int64(int column) const;

private:
    CommandError column_type_error(int column) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    int m_bind_error = SQLITE_OK;
};

class Database {
public:
    // Opens the file with the given flags and busy timeout, through the named VFS when one is
    // given; an unopened handle is closed again.
    static Result<Database> open(const std::string& path, int flags = kDefaultOpenFlags,
                                 int busy_timeout_ms = kBusyTimeoutMs, const char* vfs = nullptr);

    Database() = default;
    Database(Database&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    Result<Statement> prepare(std::string_view sql);
    // Runs a batch of statements separated by ";", stopping at the first that fails.
    Status exec(const std::string& sql);
    // Prepares, binds nothing and reads the first column of the first row as an integer.
    Result<std::int64_t> query_int64(std::string_view sql);

    std::string error_text() const;
    std::int64_t last_insert_rowid() const;
    int changes() const;
    bool in_transaction() const;
    sqlite3* raw() const { return m_db; }

    // Runs one writing statement with its parameters bound in order; the rows it changed.
    template <class... Params>
    Result<int> run_write(std::string_view sql, const Params&... params) {
        QS_TRY(stmt, prepare(sql));
        QS_CHECK(stmt.bind_all(params...).run());
        return changes();
    }

private:
    explicit Database(sqlite3* db) : m_db(db) {}
    sqlite3* m_db = nullptr;
};

enum class TransactionMode { Deferred, Immediate };

// Rolls back on destruction unless committed.
class Transaction {
public:
    static Result<Transaction> begin(Database& db, TransactionMode mode = TransactionMode::Deferred);
    Transaction(Transaction&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();

    Status commit();
    void rollback();

private:
    explicit Transaction(Database* db) : m_db(db) {}
    Database* m_db = nullptr;
};

// Steps through every row, handing each to `on_row` while the statement sits on it.
template <class OnRow>
Status each_row(Statement& stmt, OnRow&& on_row) {
    for (;;) {
        QS_TRY(has_row, stmt.step());
        if (!has_row) return ok_status();
        QS_CHECK(on_row());
    }
}

}  // namespace qs::sqlite
