#include "commands/vault_index/vault_index_db.h"

#include <atomic>

#include "commands/vault_files/vault_paths.h"
#include "commands/vault_index/vault_index_seed.h"
#include "support/lead_in.h"
#include "support/os_error.h"
#include "support/safe_files.h"
#include "support/sqlite_write_coalescing.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

// The tables and indexes of a current file, each created only when missing. `body_text` is
// not here: older files lack it, and it is appended below so that it is always the last column.
constexpr const char* kSchemaBatch = R"sql(
CREATE TABLE IF NOT EXISTS documents (
  id TEXT PRIMARY KEY,
  absolute_path TEXT NOT NULL,
  content_hash TEXT,
  metadata TEXT NOT NULL,
  embedding TEXT,
  created_at TEXT DEFAULT (datetime('now')),
  updated_at TEXT DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_documents_absolute_path ON documents(absolute_path);
CREATE INDEX IF NOT EXISTS idx_documents_masters ON documents(
  json_extract(metadata, '$.type'),
  json_extract(metadata, '$.category'),
  json_extract(metadata, '$.domain'),
  json_extract(metadata, '$.status')
);
CREATE TABLE IF NOT EXISTS taxonomy_categories (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  label TEXT NOT NULL UNIQUE,
  role_prompt TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS taxonomy_category_tags (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  category_id INTEGER NOT NULL REFERENCES taxonomy_categories(id) ON DELETE CASCADE,
  tag TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  UNIQUE(category_id, tag)
);
CREATE TABLE IF NOT EXISTS prompt_output_presets (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  stable_key TEXT NOT NULL COLLATE NOCASE UNIQUE,
  label TEXT NOT NULL,
  instruction TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS prompt_templates (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  stable_key TEXT NOT NULL COLLATE NOCASE UNIQUE,
  label TEXT NOT NULL,
  role_category_label TEXT NOT NULL DEFAULT '',
  template_role_prompt TEXT NOT NULL DEFAULT '',
  template_tags_csv TEXT NOT NULL DEFAULT '',
  lead_question TEXT NOT NULL DEFAULT '',
  output_stable_key TEXT NOT NULL DEFAULT '',
  constraints_json TEXT NOT NULL DEFAULT '{}',
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT DEFAULT (datetime('now')),
  updated_at TEXT DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_documents_updated_at ON documents(updated_at);
)sql";

constexpr const char* kAutomationPrefsTable = R"sql(
CREATE TABLE IF NOT EXISTS vault_automation_prefs (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  manual_classified_save_count INTEGER NOT NULL DEFAULT 0,
  silent_vault_save_enabled INTEGER NOT NULL DEFAULT 0,
  ai_taxonomy_prefill_enabled INTEGER NOT NULL DEFAULT 1
);
)sql";

bool is_duplicate_column(const std::string& message) {
    return message.find("duplicate column name") != std::string::npos;
}

// Appends a column that the file may already have. Another connection may have appended it
// between our look and our change, which counts as success too.
Status add_column(sqlite::Database& db, const std::string& alter, std::string_view lead_in) {
    Status status = db.exec(alter);
    if (status.ok() || is_duplicate_column(status.error())) return ok_status();
    return fail(std::string(lead_in) + status.error());
}

Result<bool> documents_has_body_text(sqlite::Database& db) {
    auto stmt = db.prepare("PRAGMA table_info(documents)");
    if (!stmt.ok()) return fail("Could not inspect documents table: " + stmt.error());
    while (true) {
        auto row = stmt->step();
        if (!row.ok()) {
            // Only preparing or starting the query counts as a failure; a bad row is passed over.
            return fail("Could not inspect documents table: " + row.error());
        }
        if (!row.value()) return false;
        if (ascii_iequals(stmt->column_text(1), "body_text")) return true;
    }
}

}  // namespace

Result<sqlite::Database> open_vault_index(const VaultRoot& vault, IndexConnection use) {
    const fs::path& root = vault.canonical;
    fs::path folder = root / kVaultIndexFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail("Could not create .corvan folder: " + io_error_text(ec));
    // The database must not be written through a link that leads out of the vault.
    QS_CHECK(check_write_inside(folder / kVaultIndexFile, root));
    const char* vfs = use == IndexConnection::WholeVault ? sqlite::write_coalescing_vfs() : nullptr;
    auto db = sqlite::Database::open((folder / kVaultIndexFile).string(), sqlite::kDefaultOpenFlags,
                                     sqlite::kBusyTimeoutMs, vfs);
    if (!db.ok()) return fail("Could not open vault index database: " + db.error());
    QS_TEST_SEAM(test_seams::vault_index_opens.add());
    // A pass over the whole vault keeps its changed pages in memory until it commits instead of
    // spilling them into the file part-way: a spill takes the exclusive lock, which would shut
    // every other process's reads out for the rest of a long rebuild. Up to a bound, though: past
    // 256 MiB of changed pages (about 50,000 notes of a few KB) the pass spills from there on, so
    // its memory stays bounded and other processes wait, or are told the index is busy, only for
    // the end of the pass. The bound is given in KiB: SQLite reads a page count's lowest byte as the
    // pragma's on/off switch, so a count such as 32768 would turn spilling off altogether.
    Status pragmas =
        db->exec(use == IndexConnection::WholeVault ? "PRAGMA foreign_keys = ON; PRAGMA cache_spill = -262144;"
                                                    : "PRAGMA foreign_keys = ON;");
    if (!pragmas.ok()) return fail("Could not configure SQLite pragmas: " + pragmas.error());
    return std::move(db).value();
}

namespace {

// Every table and index the schema creates, and the columns appended to older files.
constexpr const char* kSchemaObjects =
    "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('documents', 'idx_documents_absolute_path', "
    "'idx_documents_masters', 'taxonomy_categories', 'taxonomy_category_tags', 'prompt_output_presets', "
    "'prompt_templates', 'idx_documents_updated_at', 'vault_automation_prefs')";
constexpr std::int64_t kSchemaObjectCount = 9;
constexpr const char* kAppendedColumns =
    "SELECT (SELECT COUNT(*) FROM pragma_table_info('documents') WHERE lower(name) = 'body_text') + "
    "(SELECT COUNT(*) FROM pragma_table_info('prompt_templates') "
    "WHERE lower(name) IN ('template_role_prompt', 'template_tags_csv'))";
constexpr std::int64_t kAppendedColumnCount = 3;

// Looking takes only a read lock, which another process's long transaction does not hold up (in
// WAL mode never, in the rollback journal only while it writes into the file), so a file that is
// already current is never a reason to wait for the write lock.
bool schema_is_current(sqlite::Database& db) {
    auto objects = db.query_int64(kSchemaObjects);
    if (!objects.ok() || objects.value() != kSchemaObjectCount) return false;
    auto columns = db.query_int64(kAppendedColumns);
    return columns.ok() && columns.value() == kAppendedColumnCount;
}

// The schema steps run in one immediate transaction: a new file gets its whole schema with one
// sync instead of one per statement, and a second connection meeting the same new file waits
// and then finds everything in place.
Status ensure_schema(sqlite::Database& db) {
    auto tx = sqlite::Transaction::begin(db, sqlite::TransactionMode::Immediate);
    if (!tx.ok()) return fail("Vault index migration failed: " + tx.error());
    QS_CHECK(with_lead_in(db.exec(kSchemaBatch), "Vault index migration failed: "));

    QS_TRY(has_body_text, documents_has_body_text(db));
    if (!has_body_text)
        QS_CHECK(add_column(db, "ALTER TABLE documents ADD COLUMN body_text TEXT NOT NULL DEFAULT ''",
                            "Could not add documents.body_text column: "));
    QS_CHECK(add_column(db, "ALTER TABLE prompt_templates ADD COLUMN template_role_prompt TEXT NOT NULL DEFAULT ''",
                        "Could not ensure prompt_templates.template_role_prompt column: "));
    QS_CHECK(add_column(db, "ALTER TABLE prompt_templates ADD COLUMN template_tags_csv TEXT NOT NULL DEFAULT ''",
                        "Could not ensure prompt_templates.template_tags_csv column: "));
    return with_lead_in(tx->commit(), "Vault index migration failed: ");
}

}  // namespace

Status migrate_vault_index(sqlite::Database& db) {
    bool current = schema_is_current(db);
    if (!current) QS_CHECK(ensure_schema(db));

    QS_CHECK(seed_taxonomy(db));
    QS_CHECK(seed_output_presets(db));
    QS_CHECK(seed_prompt_templates(db));
    if (!current) QS_CHECK(with_lead_in(db.exec(kAutomationPrefsTable), "Could not ensure vault_automation_prefs: "));
    QS_CHECK(seed_automation_prefs(db));
    return ok_status();
}

bool is_index_busy(std::string_view message) {
    return message.find(sqlite3_errstr(SQLITE_BUSY)) != std::string_view::npos;
}

Status busy_said_plainly(Status status) {
    if (!status.ok() && is_index_busy(status.error())) return fail(kVaultIndexBusyText);
    return status;
}

Result<sqlite::Database> open_migrated_vault_index(const VaultRoot& vault, IndexConnection use) {
    QS_TRY(db, open_vault_index(vault, use));
    QS_CHECK(busy_said_plainly(migrate_vault_index(db)));
    return db;
}

Result<sqlite::Database> resolve_and_open_vault_index(const std::string& vault_root) {
    QS_TRY(root, VaultRoot::resolve(vault_root));
    return open_migrated_vault_index(root);
}

#ifdef QS_TESTING
test_seams::Count test_seams::vault_index_opens;
#endif

}  // namespace qs
