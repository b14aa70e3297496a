#include "support/sqlite_db.h"

#include <gtest/gtest.h>

#include <vector>

namespace qs::sqlite {
namespace {

Database open_memory() {
    auto db = Database::open(":memory:");
    EXPECT_TRUE(db.ok()) << db.error();
    return std::move(db).value();
}

Statement prepared(Database& db, std::string_view sql) {
    auto stmt = db.prepare(sql);
    EXPECT_TRUE(stmt.ok()) << stmt.error();
    return std::move(stmt).value();
}

struct StrictCase {
    const char* value;  // SQL expression stored in column v
    const char* text;   // what strict_text answers: the value or the failure
    const char* opt_text;
    const char* int64;
};

TEST(SqliteStrictReaders, RefuseAnotherStorageClassNamingTheColumn) {
    const StrictCase cases[] = {
        {"'abc'", "abc", "abc", "Invalid column type Text at index: 1, name: v"},
        {"42", "Invalid column type Integer at index: 1, name: v", "Invalid column type Integer at index: 1, name: v",
         "42"},
        {"1.5", "Invalid column type Real at index: 1, name: v", "Invalid column type Real at index: 1, name: v",
         "Invalid column type Real at index: 1, name: v"},
        {"x'00'", "Invalid column type Blob at index: 1, name: v", "Invalid column type Blob at index: 1, name: v",
         "Invalid column type Blob at index: 1, name: v"},
        {"NULL", "Invalid column type Null at index: 1, name: v", "(none)",
         "Invalid column type Null at index: 1, name: v"},
    };
    Database db = open_memory();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Statement stmt = prepared(db, std::string("SELECT 0 AS k, ") + c.value + " AS v");
        ASSERT_TRUE(stmt.step_to_row().ok());
        auto text = stmt.strict_text(1);
        EXPECT_EQ(text.ok() ? text.value() : text.error(), c.text);
        auto opt_text = stmt.strict_opt_text(1);
        EXPECT_EQ(opt_text.ok() ? opt_text.value().value_or("(none)") : opt_text.error(), c.opt_text);
        auto int64 = stmt.strict_int64(1);
        EXPECT_EQ(int64.ok() ? std::to_string(int64.value()) : int64.error(), c.int64);
    }
}

TEST(SqliteStatement, StepToRowFailsWithNoRowsWhenTheQueryFindsNone) {
    Database db = open_memory();
    Statement stmt = prepared(db, "SELECT 1 WHERE 0");
    auto row = stmt.step_to_row();
    ASSERT_FALSE(row.ok());
    EXPECT_EQ(row.error(), kNoRows);
}

TEST(SqliteStatement, BindAllBindsInOrderAndKeepsTheFirstFailure) {
    Database db = open_memory();
    Statement stmt = prepared(db, "SELECT ?1, ?2, ?3 IS NULL");
    ASSERT_TRUE(stmt.bind_all(std::string("a"), std::int64_t{7}, std::optional<std::string>{}).step_to_row().ok());
    EXPECT_EQ(stmt.column_text(0), "a");
    EXPECT_EQ(stmt.column_int64(1), 7);
    EXPECT_EQ(stmt.column_int64(2), 1);

    stmt.reset();
    EXPECT_TRUE(stmt.bind_all(std::string("b")).bind_status().ok());
    auto status = stmt.bind_all(std::string("b"), std::int64_t{1}, std::string("c"), std::string("d")).bind_status();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "column index out of range");
    EXPECT_EQ(stmt.step().error(), "column index out of range");
    stmt.reset();
    EXPECT_TRUE(stmt.bind_status().ok());
}

TEST(SqliteDatabase, RunWriteAnswersTheRowsItChanged) {
    Database db = open_memory();
    ASSERT_TRUE(db.exec("CREATE TABLE t (k TEXT, n INTEGER); INSERT INTO t VALUES ('a', 1), ('a', 2), ('b', 3)").ok());
    auto changed = db.run_write("UPDATE t SET n = n + ?2 WHERE k = ?1", std::string("a"), std::int64_t{10});
    ASSERT_TRUE(changed.ok()) << changed.error();
    EXPECT_EQ(changed.value(), 2);
    auto none = db.run_write("DELETE FROM t WHERE k = ?1", std::string("z"));
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value(), 0);
    auto refused = db.run_write("INSERT INTO missing VALUES (?1)", std::string("x"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "no such table: missing");
}

TEST(SqliteEachRow, VisitsEveryRowAndStopsAtTheFirstFailure) {
    Database db = open_memory();
    Statement stmt = prepared(db, "SELECT value FROM (SELECT 1 AS value UNION ALL SELECT 2 UNION ALL SELECT 3)");
    std::vector<std::int64_t> seen;
    auto visit = [&]() -> Status {
        seen.push_back(stmt.column_int64(0));
        if (seen.back() == 2) return fail("stop");
        return ok_status();
    };
    auto status = each_row(stmt, visit);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "stop");
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2}));

    stmt.reset();
    seen.clear();
    EXPECT_TRUE(each_row(stmt, [&]() -> Status {
                    seen.push_back(stmt.column_int64(0));
                    return ok_status();
                }).ok());
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
}

}  // namespace
}  // namespace qs::sqlite
