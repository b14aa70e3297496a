#include "commands/vault_index/column_read.h"

namespace qs {

namespace {

std::string column_type_fault(int type, int column, const char* name) {
    const char* type_name = type == SQLITE_NULL      ? "Null"
                            : type == SQLITE_INTEGER ? "Integer"
                            : type == SQLITE_FLOAT   ? "Real"
                                                     : "Blob";
    return "Invalid column type " + std::string(type_name) + " at index: " + std::to_string(column) + ", name: " + name;
}

}  // namespace

Result<std::string> text_column(const sqlite::Statement& stmt, int column, const char* name) {
    int type = stmt.column_type(column);
    if (type == SQLITE_TEXT) return stmt.column_text(column);
    return fail(column_type_fault(type, column, name));
}

Result<std::string_view> text_column_view(const sqlite::Statement& stmt, int column, const char* name) {
    int type = stmt.column_type(column);
    if (type == SQLITE_TEXT) return stmt.column_text_view(column);
    return fail(column_type_fault(type, column, name));
}

}  // namespace qs
