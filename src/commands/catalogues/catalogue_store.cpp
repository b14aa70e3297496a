#include "commands/catalogues/catalogue_store.h"

#include "support/unicode_text.h"

namespace qs {
namespace {

std::string_view type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "an integer";
        case SQLITE_FLOAT: return "a real number";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "a blob";
        default: return "null";
    }
}

CommandError wrong_type(const sqlite::Statement& row, int column, std::string_view name, std::string_view expected) {
    return fail("column " + std::string(name) + " (index " + std::to_string(column) + ") holds " +
                std::string(type_name(row.column_type(column))) + ", expected " + std::string(expected));
}

}  // namespace

Status execute_statement(sqlite::Database& db, std::string_view sql, std::string_view lead_in,
                         const std::function<void(sqlite::Statement&)>& bind) {
    auto statement = db.prepare(sql);
    if (!statement.ok()) return fail(std::string(lead_in) + statement.error());
    if (bind) bind(*statement);
    Status ran = statement->run();
    if (!ran.ok()) return fail(std::string(lead_in) + ran.error());
    return ok_status();
}

Result<std::string> text_column(const sqlite::Statement& row, int column, std::string_view name) {
    if (row.column_type(column) != SQLITE_TEXT) return wrong_type(row, column, name, "text");
    std::string text = row.column_text(column);
    if (!is_valid_utf8(text))
        return fail("column " + std::string(name) + " (index " + std::to_string(column) +
                    ") holds text that is not valid UTF-8");
    return text;
}

Result<std::int64_t> integer_column(const sqlite::Statement& row, int column, std::string_view name) {
    if (row.column_type(column) != SQLITE_INTEGER) return wrong_type(row, column, name, "an integer");
    return row.column_int64(column);
}

}  // namespace qs
