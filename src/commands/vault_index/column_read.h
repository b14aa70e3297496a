#pragma once
// Reads a text column the strict way the searches need: a NULL or a number where text is
// stored fails the row with the same text for every search.
#include <string>
#include <string_view>

#include "support/result.h"
#include "support/sqlite_db.h"

namespace qs {

Result<std::string> text_column(const sqlite::Statement& stmt, int column, const char* name);
// The same without a copy: valid until the statement steps again.
Result<std::string_view> text_column_view(const sqlite::Statement& stmt, int column, const char* name);

}  // namespace qs
