#include "commands/chat_history/chat_db.h"

#include <sqlite3.h>

#include <utility>

namespace qs::chat {

Result<ChatDb> ChatDb::open(const std::string& path) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return fail(std::move(text));
    }
    sqlite3_extended_result_codes(db, 1);
    return ChatDb(db);
}

ChatDb::ChatDb(ChatDb&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

ChatDb& ChatDb::operator=(ChatDb&& other) noexcept {
    if (this != &other) {
        sqlite3_close(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

// Every statement is finalised by its owner first, so a plain close always succeeds.
ChatDb::~ChatDb() { sqlite3_close(m_db); }

std::string ChatDb::error_text() const { return sqlite3_errmsg(m_db); }

Status ChatDb::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return ok_status();
    std::string text = message ? message : error_text();
    sqlite3_free(message);
    return fail(std::move(text));
}

bool ChatDb::in_transaction() const { return sqlite3_get_autocommit(m_db) == 0; }

std::int64_t ChatDb::changes() const { return sqlite3_changes64(m_db); }

Result<Statement> Statement::prepare(ChatDb& db, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return fail(db.error_text());
    }
    return Statement(db.handle(), stmt);
}

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Status Statement::bind_result(int rc) {
    if (rc == SQLITE_OK) return ok_status();
    return fail(sqlite3_errmsg(m_db));
}

Status Statement::bind_text(int index, std::string_view value) {
    return bind_result(sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind_opt_text(int index, const std::optional<std::string>& value) {
    if (!value) return bind_result(sqlite3_bind_null(m_stmt, index));
    return bind_text(index, *value);
}

Status Statement::bind_int64(int index, std::int64_t value) {
    return bind_result(sqlite3_bind_int64(m_stmt, index, value));
}

Result<bool> Statement::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail(sqlite3_errmsg(m_db));
}

Status Statement::run() {
    QS_TRY(row, step());
    (void)row;
    return ok_status();
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

namespace {

const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        case SQLITE_BLOB: return "Blob";
        default: return "Null";
    }
}

}  // namespace

CommandError Statement::column_type_error(int column) const {
    const char* name = sqlite3_column_name(m_stmt, column);
    return fail(std::string("Invalid column type ") + storage_class_name(sqlite3_column_type(m_stmt, column)) +
                " at index: " + std::to_string(column) + ", name: " + (name ? name : ""));
}

Result<std::string> Statement::text(int column) const {
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT) return column_type_error(column);
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

Result<std::optional<std::string>> Statement::opt_text(int column) const {
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL) return std::optional<std::string>{};
    QS_TRY(value, text(column));
    return std::optional<std::string>(std::move(value));
}

Result<std::int64_t> Statement::int64(int column) const {
    if (sqlite3_column_type(m_stmt, column) != SQLITE_INTEGER) return column_type_error(column);
    return static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, column));
}

Result<Transaction> Transaction::begin(ChatDb& db) {
    QS_CHECK(db.exec("BEGIN DEFERRED"));
    return Transaction(&db);
}

Transaction::~Transaction() { roll_back(); }

void Transaction::roll_back() {
    if (m_db && m_db->in_transaction()) (void)m_db->exec("ROLLBACK");
    m_db = nullptr;
}

Status Transaction::commit() {
    Status status = m_db->exec("COMMIT");
    if (status.ok()) {
        m_db = nullptr;
        return status;
    }
    roll_back();
    return status;
}

}  // namespace qs::chat
