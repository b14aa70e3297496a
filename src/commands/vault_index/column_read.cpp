#include "commands/vault_index/column_read.h"

namespace qs {

Result<std::string> text_column(const sqlite::Statement& stmt, int column, const char* name) {
    int type = stmt.column_type(column);
    if (type == SQLITE_TEXT) return stmt.column_text(column);
    const char* type_name = type == SQLITE_NULL      ? "Null"
                            : type == SQLITE_INTEGER ? "Integer"
                            : type == SQLITE_FLOAT   ? "Real"
                                                     : "Blob";
    return fail("Invalid column type " + std::string(type_name) + " at index: " + std::to_string(column) +
                ", name: " + name);
}

}  // namespace qs
