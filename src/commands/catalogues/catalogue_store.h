#pragma once
// How the catalogue commands work on the vault index: one connection per command, opened and
// migrated, and writes of several statements inside one transaction that rolls back when any
// step fails (the connection is closed after the rollback, before the reply).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/vault_index/vault_index_db.h"
#include "support/result.h"
#include "support/sqlite_db.h"

namespace qs {

// The lead-ins of a failed begin and a failed commit, each followed by the database's text.
struct CatalogueTransactionTexts {
    std::string_view begin_failure;
    std::string_view commit_failure;
};

// Opens and migrates the vault index, runs `work` inside "BEGIN IMMEDIATE" … "COMMIT" and
// answers its value; a failure of `work` or of the commit rolls everything back. The work reads
// before it writes: a deferred transaction would then meet another writer's lock after its read
// and fail at once, where an immediate one waits its busy timeout before it reads.
template <class T>
Result<T> in_catalogue_transaction(const std::string& vault_root, const CatalogueTransactionTexts& texts,
                                   const std::function<Result<T>(sqlite::Database&)>& work) {
    QS_TRY(db, resolve_and_open_vault_index(vault_root));
    auto transaction = sqlite::Transaction::begin(db, sqlite::TransactionMode::Immediate);
    if (!transaction.ok())
        return busy_said_plainly(fail(std::string(texts.begin_failure) + transaction.error())).take_error();
    QS_TRY(value, work(db));
    Status committed = transaction->commit();
    if (!committed.ok()) return fail(std::string(texts.commit_failure) + committed.error());
    return value;
}

// The shape of every whole-list replacement: the payload is read and checked completely before
// the vault is touched; then, in one transaction, `rewrite` deletes the old rows and inserts the
// new ones with their positions as `sort_order`.
template <class Payload>
Status replace_whole_list(const std::string& vault_root, std::string_view payload_json,
                          Result<Payload> (*parse)(std::string_view), Status (*validate)(const Payload&),
                          const CatalogueTransactionTexts& texts,
                          const std::function<Status(sqlite::Database&, const Payload&)>& rewrite) {
    QS_TRY(payload, parse(payload_json));
    QS_CHECK(validate(payload));
    return in_catalogue_transaction<Unit>(vault_root, texts,
                                          [&](sqlite::Database& db) -> Status { return rewrite(db, payload); });
}

// Reads every row of a started query with `read`; the first row that cannot be stepped to or
// read ends the listing with `row_failure` followed by its text, and the rows before it are
// dropped.
template <class Row>
Result<std::vector<Row>> read_catalogue_rows(sqlite::Statement& statement, std::string_view row_failure,
                                             Result<Row> (*read)(const sqlite::Statement&)) {
    std::vector<Row> rows;
    while (true) {
        auto has_row = statement.step();
        if (!has_row.ok()) return fail(std::string(row_failure) + has_row.error());
        if (!has_row.value()) return rows;
        auto row = read(statement);
        if (!row.ok()) return fail(std::string(row_failure) + row.error());
        rows.push_back(std::move(row).value());
    }
}

// Prepares `sql`, lets `bind` set its parameters and runs it to its end; any failure is
// `lead_in` followed by the database's text.
Status execute_statement(sqlite::Database& db, std::string_view sql, std::string_view lead_in,
                         const std::function<void(sqlite::Statement&)>& bind = {});

// Column readers for rows whose columns must hold exactly the stored type the record needs:
// a NULL or a value of another type fails with a text naming the column.
Result<std::string> text_column(const sqlite::Statement& row, int column, std::string_view name);
Result<std::int64_t> integer_column(const sqlite::Statement& row, int column, std::string_view name);

}  // namespace qs
