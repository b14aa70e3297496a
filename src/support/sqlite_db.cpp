/*
 * Wraps SQLite's C interface so that handles are released by destructors and failures come back as
 * Status or Result values. A Database prepares a Statement, which is bound, stepped and then read
 * column by column; the column readers apply to the current row, so they belong after a step that
 * answered true. Bind calls can be chained because a failure is stored and reported by the next
 * step. A Transaction points at its Database and rolls back unless it was committed, so the
 * Database must outlive it and stay where it is.
 */
#include "support/sqlite_db.h"

#include "support/unicode_text.h"

namespace qs::sqlite {

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_bind_error(other.m_bind_error) {
    // Leaves a single owner, so the statement is finalized once. The connection pointer is only
    // borrowed and can stay in both.
    other.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this check a self-move would finalize the statement and then keep the dead pointer.
    if (this != &other) {
        if (m_stmt) sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_bind_error = other.m_bind_error;
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (m_stmt) sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go before the step.
    // Parameter indexes start at 1.
    int rc = sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    // The first failure is kept: later binds that succeed do not clear it, and later ones that
    // fail do not replace it.
    if (rc != SQLITE_OK && m_bind_error == SQLITE_OK) m_bind_error = rc;
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK && m_bind_error == SQLITE_OK) m_bind_error = rc;
    return *this;
}

Statement& Statement::bind(int index, double value) {
    int rc = sqlite3_bind_double(m_stmt, index, value);
    if (rc != SQLITE_OK && m_bind_error == SQLITE_OK) m_bind_error = rc;
    return *this;
}

Statement& Statement::bind_null(int index) {
    int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK && m_bind_error == SQLITE_OK) m_bind_error = rc;
    return *this;
}

// An absent text becomes NULL, while an empty one stays a text of length 0.
Statement& Statement::bind(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Status Statement::bind_status() const {
    if (m_bind_error == SQLITE_OK) return ok_status();
    // Worded from the stored code, since the connection's own message may by now be about a later
    // call.
    return fail(sqlite3_errstr(m_bind_error));
}

Result<bool> Statement::step() {
    // Stops before anything runs, as a parameter whose bind failed would otherwise count as NULL
    // or keep its earlier value.
    QS_CHECK(bind_status());
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail(sqlite3_errmsg(m_db));
}

// Steps to the end and drops any rows, so a statement that returns some still takes full effect.
Status Statement::run() {
    while (true) {
        auto r = step();
        if (!r.ok()) return std::move(r).take_error();
        if (!r.value()) return ok_status();
    }
}

// For queries that must find something: the end of the rows, an ordinary false from step, becomes
// the failure kNoRows.
Status Statement::step_to_row() {
    QS_TRY(has_row, step());
    if (!has_row) return fail(std::string(kNoRows));
    return ok_status();
}

void Statement::reset() {
    // The result is ignored because it repeats the error of the last step, which step has already
    // reported.
    sqlite3_reset(m_stmt);
    // A reset alone keeps the old bindings, so a parameter forgotten in the next round would
    // silently reuse its last value.
    sqlite3_clear_bindings(m_stmt);
    m_bind_error = SQLITE_OK;
}

std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
double Statement::column_double(int column) const { return sqlite3_column_double(m_stmt, column); }

std::string Statement::column_text(int column) const {
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    // Asked after the text, whose call may convert the value: this is then the size in UTF-8
    // bytes. Using it also keeps text beyond an embedded NUL.
    int size = sqlite3_column_bytes(m_stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

// The view points into SQLite's memory and holds until the next step, reset or finalize, or until
// the column is converted to another type.
std::string_view Statement::column_text_view(int column) const {
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    int size = sqlite3_column_bytes(m_stmt, column);
    return text ? std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                : std::string_view();
}

std::optional<std::string> Statement::column_opt_text(int column) const {
    // Checked first, because column_text gives an empty string for NULL as well.
    if (column_is_null(column)) return std::nullopt;
    return column_text(column);
}

bool Statement::column_is_null(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
int Statement::column_type(int column) const { return sqlite3_column_type(m_stmt, column); }
int Statement::column_count() const { return sqlite3_column_count(m_stmt); }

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
    return fail(std::string("Invalid column type ") + storage_class_name(column_type(column)) +
                " at index: " + std::to_string(column) + ", name: " + (name ? name : ""));
}

// Copies the checked view, so the result outlives the next step.
Result<std::string> Statement::strict_text(int column) const {
    QS_TRY(text, strict_text_view(column));
    return std::string(text);
}

Result<std::string_view> Statement::strict_text_view(int column) const {
    // SQLite would otherwise convert, giving "42" for a stored integer 42. The type is asked
    // before the text is fetched, as it is undefined after a conversion.
    if (column_type(column) != SQLITE_TEXT) return column_type_error(column);
    std::string_view text = column_text_view(column);
    // Another tool may have stored bytes that are no text at all; they are no value to read.
    if (!is_valid_utf8(text)) {
        const char* name = sqlite3_column_name(m_stmt, column);
        return fail("Invalid UTF-8 text at index: " + std::to_string(column) + ", name: " + (name ? name : ""));
    }
    return text;
}

Result<std::optional<std::string>> Statement::strict_opt_text(int column) const {
    if (column_is_null(column)) return std::optional<std::string>{};
    QS_TRY(value, strict_text(column));
    return std::optional<std::string>(std::move(value));
}

Result<std::int64_t> Statement::strict_int64(int column) const {
    // Keeps a Real such as 1.5 from being cut to 1, and NULL or text from being read as a number.
    if (column_type(column) != SQLITE_INTEGER) return column_type_error(column);
    return column_int64(column);
}

Result<Database> Database::open(const std::string& path, int flags, int busy_timeout_ms, const char* vfs) {
    // c_str() ends at the first NUL for SQLite, so without this a path "a", NUL, "b" would open
    // "a".
    if (path.find('\0') != std::string::npos) return fail("path contains a NUL character");
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, vfs);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the message and has to be closed;
        // it is null when there was no memory for one. The message is copied before the close
        // frees it.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return fail(message);
    }
    sqlite3_busy_timeout(db, busy_timeout_ms);
    return Database(db);
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        if (m_db) sqlite3_close_v2(m_db);
        m_db = other.m_db;
        other.m_db = nullptr;
    }
    return *this;
}

Database::~Database() {
    // With the v2 close, a connection that still has unfinalized statements lives on until the
    // last of them is finalized, so a Statement may be destroyed after its Database.
    if (m_db) sqlite3_close_v2(m_db);
}

Result<Statement> Database::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed, so the view needs no terminating NUL. Only the first statement in the
    // text is compiled.
    int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = sqlite3_errmsg(m_db);
        sqlite3_finalize(stmt);
        return fail(message);
    }
    return Statement(m_db, stmt);
}

// Runs each statement in the text in turn and stops at the first failure; those before it keep
// their effect unless a transaction is open.
Status Database::exec(const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc == SQLITE_OK) return ok_status();
    std::string message = error ? error : sqlite3_errmsg(m_db);
    sqlite3_free(error);
    return fail(message);
}

Result<std::int64_t> Database::query_int64(std::string_view sql) {
    QS_TRY(stmt, prepare(sql));
    QS_TRY(has_row, stmt.step());
    // No row counts as 0, so a caller cannot tell it from a stored 0 or NULL.
    if (!has_row) return std::int64_t{0};
    return stmt.column_int64(0);
}

std::string Database::error_text() const { return sqlite3_errmsg(m_db); }
std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(m_db); }
int Database::changes() const { return sqlite3_changes(m_db); }
// SQLite switches autocommit off at BEGIN and on again at COMMIT or ROLLBACK.
bool Database::in_transaction() const { return sqlite3_get_autocommit(m_db) == 0; }

Result<Transaction> Transaction::begin(Database& db, TransactionMode mode) {
    // IMMEDIATE takes the write lock now, so a busy database fails here; DEFERRED waits for the
    // first statement that needs a lock.
    QS_CHECK(db.exec(mode == TransactionMode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED"));
    return Transaction(&db);
}

Transaction::~Transaction() { rollback(); }

Status Transaction::commit() {
    if (!m_db) return fail("no transaction is open");
    Status status = m_db->exec("COMMIT");
    // A failed COMMIT, as on a busy database, can leave the transaction open: the pointer is kept
    // so that the commit can be tried again or the destructor rolls back.
    if (status.ok()) m_db = nullptr;
    return status;
}

void Transaction::rollback() {
    // SQLite rolls back by itself on some errors, such as a full disk, and a second ROLLBACK would
    // fail. After a commit the pointer is null and nothing happens.
    if (m_db && m_db->in_transaction()) (void)m_db->exec("ROLLBACK");
    m_db = nullptr;
}

}  // namespace qs::sqlite
