#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands/vault_index/index_rebuild.h"
#include "commands/vault_index/note_indexing.h"
#include "commands/vault_index/vault_index_db.h"
#include "commands/vault_index/vault_index_seed.h"
#include "testing/child_processes.h"
#include "testing/command_harness.h"
#include "testing/temp_vault.h"

namespace qs {
namespace {

using testing::TempVault;

std::vector<std::string> column_texts(sqlite::Database& db, const std::string& sql, int columns = 1) {
    std::vector<std::string> out;
    auto stmt = db.prepare(sql);
    EXPECT_TRUE(stmt.ok()) << stmt.error();
    if (!stmt.ok()) return out;
    while (true) {
        auto row = stmt->step();
        EXPECT_TRUE(row.ok()) << row.error();
        if (!row.ok() || !row.value()) break;
        std::string line;
        for (int c = 0; c < columns; ++c) line += (c ? "|" : "") + stmt->column_text(c);
        out.push_back(line);
    }
    return out;
}

// Every row of every table, so that two snapshots show whether a migration wrote anything.
std::vector<std::string> snapshot(sqlite::Database& db) {
    std::vector<std::string> all;
    for (
        const char* sql :
        {"SELECT id, label, role_prompt, sort_order FROM taxonomy_categories ORDER BY id",
         "SELECT id, category_id, tag, sort_order FROM taxonomy_category_tags ORDER BY id",
         "SELECT id, stable_key, label, instruction, sort_order FROM prompt_output_presets ORDER BY id",
         "SELECT id, stable_key, template_role_prompt, output_stable_key, created_at FROM prompt_templates ORDER BY id",
         "SELECT id, manual_classified_save_count, silent_vault_save_enabled, ai_taxonomy_prefill_enabled FROM "
         "vault_automation_prefs",
         "SELECT name, seq FROM sqlite_sequence ORDER BY name",
         "SELECT type, name, sql FROM sqlite_master ORDER BY name"}) {
        auto part = column_texts(db, sql, 3);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The root resolved as a command resolves it, then the index opened on it without migrating.
Result<sqlite::Database> open_unmigrated(const std::string& vault_root) {
    QS_TRY(root, VaultRoot::resolve(vault_root));
    return open_vault_index(root);
}

sqlite::Database open_fresh(const TempVault& vault) {
    auto db = resolve_and_open_vault_index(vault.root());
    EXPECT_TRUE(db.ok()) << db.error();
    return std::move(db).value();
}

TEST(VaultIndexDatabase, NewVaultGetsTheWholeSchemaAndSeedRows) {
    TempVault vault;
    auto db = open_fresh(vault);
    EXPECT_TRUE(vault.exists(".corvan/index.sqlite"));

    EXPECT_EQ(column_texts(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' "
                           "ORDER BY rowid"),
              (std::vector<std::string>{"documents", "taxonomy_categories", "taxonomy_category_tags",
                                        "prompt_output_presets", "prompt_templates", "vault_automation_prefs"}));
    EXPECT_EQ(
        column_texts(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"),
        (std::vector<std::string>{"idx_documents_absolute_path", "idx_documents_masters", "idx_documents_updated_at"}));
    EXPECT_EQ(
        column_texts(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('documents')", 5),
        (std::vector<std::string>{"id|TEXT|0||1", "absolute_path|TEXT|1||0", "content_hash|TEXT|0||0",
                                  "metadata|TEXT|1||0", "embedding|TEXT|0||0", "created_at|TEXT|0|datetime('now')|0",
                                  "updated_at|TEXT|0|datetime('now')|0", "body_text|TEXT|1|''|0"}));
    EXPECT_EQ(column_texts(db, "SELECT name FROM pragma_table_info('prompt_templates')"),
              (std::vector<std::string>{"id", "stable_key", "label", "role_category_label", "template_role_prompt",
                                        "template_tags_csv", "lead_question", "output_stable_key", "constraints_json",
                                        "sort_order", "created_at", "updated_at"}));
    EXPECT_EQ(column_texts(db, "PRAGMA foreign_keys"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(column_texts(db, "PRAGMA user_version"), (std::vector<std::string>{"0"}));

    EXPECT_EQ(
        column_texts(db, "SELECT label || ':' || sort_order FROM taxonomy_categories ORDER BY sort_order"),
        (std::vector<std::string>{"Marketing:0", "Finance:1", "Coding:2", "Branding:3", "Personal:4", "Legal:5"}));
    EXPECT_EQ(
        column_texts(db,
                     "SELECT group_concat(t.tag, ',') FROM (SELECT c.sort_order AS cs, t.tag AS tag FROM "
                     "taxonomy_category_tags t JOIN taxonomy_categories c ON c.id = t.category_id ORDER BY "
                     "c.sort_order, t.sort_order) t GROUP BY t.cs ORDER BY t.cs"),
        (std::vector<std::string>{"campaign,content,social,email,seo", "budget,forecast,invoice,tax,expense",
                                  "bug,feature,refactor,api,docs", "voice,guidelines,logo,palette,messaging",
                                  "journal,idea,goals,reading,habits", "contract,compliance,privacy,terms,review"}));
    EXPECT_EQ(column_texts(db, "SELECT role_prompt FROM taxonomy_categories WHERE label = 'Personal'"),
              (std::vector<std::string>{"You are a thoughtful coach. Keep advice practical, respectful, and aligned "
                                        "with the user\xE2\x80\x99s stated goals."}));
    EXPECT_EQ(
        column_texts(db, "SELECT stable_key, label, instruction, sort_order FROM prompt_output_presets ORDER BY id", 4),
        (std::vector<std::string>{
            "markdown|Markdown|Please format your response in Markdown (headings, lists where helpful; fenced "
            "code blocks only for code).|0",
            "plain|Plain text|Please respond in plain text only (no Markdown or other markup).|1",
            "structured|Structured outline|Please respond using clear numbered sections and sub-bullets (outline "
            "style).|2"}));
    auto templates =
        column_texts(db,
                     "SELECT t.stable_key, t.sort_order, p.stable_key, t.constraints_json FROM prompt_templates t "
                     "JOIN prompt_output_presets p ON p.instruction = t.output_stable_key ORDER BY t.sort_order",
                     4);
    EXPECT_EQ(templates,
              (std::vector<std::string>{"general-assistant|0|markdown|{}", "business-advisor|1|markdown|{}",
                                        "marketing-growth|2|markdown|{}", "writer-editor|3|markdown|{}",
                                        "client-communicator|4|markdown|{}", "finance-explainer|5|structured|{}",
                                        "research-summarizer|6|structured|{}", "creative-director|7|markdown|{}"}));
    EXPECT_EQ(
        column_texts(db, "SELECT template_role_prompt FROM prompt_templates WHERE stable_key = 'business-advisor'"),
        (std::vector<std::string>{"You advise a small-business owner in plain language. Focus on decisions, "
                                  "priorities, tradeoffs, and next steps\xE2\x80\x94not enterprise jargon or "
                                  "heavy frameworks."}));
    EXPECT_EQ(column_texts(db,
                           "SELECT id, manual_classified_save_count, silent_vault_save_enabled, "
                           "ai_taxonomy_prefill_enabled FROM vault_automation_prefs",
                           4),
              (std::vector<std::string>{"1|0|0|1"}));
}

TEST(VaultIndexDatabase, RepeatedMigrationChangesNothing) {
    TempVault vault;
    auto first = open_fresh(vault);
    auto before = snapshot(first);
    ASSERT_TRUE(migrate_vault_index(first).ok());
    EXPECT_EQ(snapshot(first), before);
    auto second = open_fresh(vault);
    EXPECT_EQ(snapshot(second), before);
}

TEST(VaultIndexDatabase, EmptiedCatalogueTablesAreSeededAgainAlone) {
    TempVault vault;
    auto db = open_fresh(vault);
    ASSERT_TRUE(db.exec("DELETE FROM prompt_output_presets; DELETE FROM prompt_templates; "
                        "UPDATE taxonomy_categories SET label = 'Mine' WHERE label = 'Legal'; "
                        "DELETE FROM taxonomy_categories WHERE label <> 'Mine'; DELETE FROM vault_automation_prefs")
                    .ok());
    ASSERT_TRUE(migrate_vault_index(db).ok());
    EXPECT_EQ(column_texts(db, "SELECT label FROM taxonomy_categories"), (std::vector<std::string>{"Mine"}));
    EXPECT_EQ(column_texts(db, "SELECT stable_key FROM prompt_output_presets ORDER BY sort_order"),
              (std::vector<std::string>{"markdown", "plain", "structured"}));
    EXPECT_EQ(
        column_texts(db, "SELECT count(*) || ':' || min(sort_order) || ':' || max(sort_order) FROM prompt_templates"),
        (std::vector<std::string>{"8:0:7"}));
    EXPECT_EQ(column_texts(db, "SELECT id FROM vault_automation_prefs"), (std::vector<std::string>{"1"}));
}

TEST(VaultIndexDatabase, ConstraintsOfTheCatalogueTablesHold) {
    TempVault vault;
    auto db = open_fresh(vault);
    ASSERT_TRUE(db.exec("DELETE FROM taxonomy_categories WHERE label = 'Coding'").ok());
    EXPECT_EQ(column_texts(db, "SELECT count(*) FROM taxonomy_category_tags"), (std::vector<std::string>{"25"}));
    Status second_prefs = db.exec("INSERT INTO vault_automation_prefs (id) VALUES (2)");
    ASSERT_FALSE(second_prefs.ok());
    EXPECT_NE(second_prefs.error().find("CHECK constraint failed"), std::string::npos);
    Status duplicate_key = db.exec("INSERT INTO prompt_output_presets (stable_key, label) VALUES ('MARKDOWN', 'x')");
    EXPECT_FALSE(duplicate_key.ok());
}

// A file written by an earlier release: no search-text column, templates without their two
// later columns, no automation table. The upgrade appends and adds, and changes no old row.
TEST(VaultIndexDatabase, OldFileIsUpgradedInPlace) {
    TempVault vault;
    vault.mkdir(".corvan");
    {
        auto old = sqlite::Database::open(vault.path(".corvan/index.sqlite").string());
        ASSERT_TRUE(old.ok());
        ASSERT_TRUE(old->exec(R"sql(
CREATE TABLE documents (id TEXT PRIMARY KEY, absolute_path TEXT NOT NULL, content_hash TEXT,
  metadata TEXT NOT NULL, embedding TEXT, created_at TEXT DEFAULT (datetime('now')),
  updated_at TEXT DEFAULT (datetime('now')));
INSERT INTO documents (id, absolute_path, content_hash, metadata, embedding, updated_at)
  VALUES ('a.md', '/x/a.md', 'h', '{}', '[1]', '2020-01-01 00:00:00');
CREATE TABLE prompt_templates (id INTEGER PRIMARY KEY AUTOINCREMENT,
  stable_key TEXT NOT NULL COLLATE NOCASE UNIQUE, label TEXT NOT NULL,
  role_category_label TEXT NOT NULL DEFAULT '', lead_question TEXT NOT NULL DEFAULT '',
  output_stable_key TEXT NOT NULL DEFAULT '', constraints_json TEXT NOT NULL DEFAULT '{}',
  sort_order INTEGER NOT NULL DEFAULT 0, created_at TEXT DEFAULT (datetime('now')),
  updated_at TEXT DEFAULT (datetime('now')));
INSERT INTO prompt_templates (stable_key, label) VALUES ('mine', 'Mine');
)sql")
                        .ok());
    }
    auto db = open_fresh(vault);
    EXPECT_EQ(column_texts(db, "SELECT name FROM pragma_table_info('documents') ORDER BY cid DESC LIMIT 1"),
              (std::vector<std::string>{"body_text"}));
    EXPECT_EQ(column_texts(db, "SELECT id, embedding, updated_at, '[' || body_text || ']' FROM documents", 4),
              (std::vector<std::string>{"a.md|[1]|2020-01-01 00:00:00|[]"}));
    EXPECT_EQ(column_texts(db, "SELECT name FROM pragma_table_info('prompt_templates') ORDER BY cid DESC LIMIT 2"),
              (std::vector<std::string>{"template_tags_csv", "template_role_prompt"}));
    EXPECT_EQ(column_texts(db, "SELECT stable_key FROM prompt_templates"), (std::vector<std::string>{"mine"}));
    EXPECT_EQ(column_texts(db, "SELECT count(*) FROM taxonomy_categories"), (std::vector<std::string>{"6"}));
    EXPECT_EQ(column_texts(db, "SELECT id FROM vault_automation_prefs"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(column_texts(db, "SELECT count(*) FROM sqlite_master WHERE name = 'idx_documents_updated_at'"),
              (std::vector<std::string>{"1"}));
}

// The first command on an old file upgrades it, and its own work then uses the new column.
TEST(VaultIndexDatabase, OldFileIsUpgradedByTheFirstCommand) {
    TempVault vault;
    vault.mkdir(".corvan");
    vault.write("n.md", "---\ntitle: T\n---\nBody");
    {
        auto old = sqlite::Database::open(vault.path(".corvan/index.sqlite").string());
        ASSERT_TRUE(
            old->exec("CREATE TABLE documents (id TEXT PRIMARY KEY, absolute_path TEXT NOT NULL, content_hash "
                      "TEXT, metadata TEXT NOT NULL, embedding TEXT, created_at TEXT DEFAULT (datetime('now')), "
                      "updated_at TEXT DEFAULT (datetime('now')))")
                .ok());
    }
    auto answer = testing::call("backfill_vault_search_body_text", Json{{"vaultRoot", vault.root()}});
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(answer.value, 1);
    auto db = open_fresh(vault);
    EXPECT_EQ(column_texts(db, "SELECT id, body_text FROM documents", 2), (std::vector<std::string>{"n.md|T\nBody"}));
    EXPECT_EQ(column_texts(db, "SELECT count(*) FROM prompt_templates"), (std::vector<std::string>{"8"}));
}

TEST(VaultIndexDatabase, SearchTextColumnInCapitalsIsNotAddedAgain) {
    TempVault vault;
    vault.mkdir(".corvan");
    {
        auto old = sqlite::Database::open(vault.path(".corvan/index.sqlite").string());
        ASSERT_TRUE(old->exec("CREATE TABLE documents (id TEXT PRIMARY KEY, absolute_path TEXT NOT NULL, content_hash "
                              "TEXT, metadata TEXT NOT NULL, embedding TEXT, created_at TEXT, updated_at TEXT, "
                              "BODY_TEXT TEXT NOT NULL DEFAULT '')")
                        .ok());
    }
    auto db = open_fresh(vault);
    EXPECT_EQ(column_texts(db, "SELECT count(*) FROM pragma_table_info('documents') WHERE lower(name) = 'body_text'"),
              (std::vector<std::string>{"1"}));
}

TEST(VaultIndexDatabase, SeedThatFailsPartWayIsRolledBackWhole) {
    TempVault vault;
    vault.mkdir(".corvan");
    {
        auto old = sqlite::Database::open(vault.path(".corvan/index.sqlite").string());
        ASSERT_TRUE(
            old->exec("CREATE TABLE taxonomy_categories (id INTEGER PRIMARY KEY AUTOINCREMENT, label TEXT NOT "
                      "NULL UNIQUE, role_prompt TEXT NOT NULL DEFAULT '', sort_order INTEGER NOT NULL DEFAULT 0);"
                      "CREATE TABLE taxonomy_category_tags (id INTEGER PRIMARY KEY AUTOINCREMENT, category_id "
                      "INTEGER NOT NULL, tag TEXT NOT NULL CHECK (tag <> 'tax'), sort_order INTEGER NOT NULL "
                      "DEFAULT 0, UNIQUE(category_id, tag))")
                .ok());
    }
    auto db = open_unmigrated(vault.root());
    ASSERT_TRUE(db.ok());
    Status migrated = migrate_vault_index(*db);
    ASSERT_FALSE(migrated.ok());
    EXPECT_EQ(migrated.error(), "Could not seed tag tax for Finance: CHECK constraint failed: tag <> 'tax'");
    EXPECT_EQ(column_texts(*db, "SELECT count(*) FROM taxonomy_categories"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(column_texts(*db, "SELECT count(*) FROM taxonomy_category_tags"), (std::vector<std::string>{"0"}));
    // The later seeds did not run in this command.
    EXPECT_EQ(column_texts(*db, "SELECT count(*) FROM prompt_output_presets"), (std::vector<std::string>{"0"}));
}

struct OpenFailureCase {
    const char* name;
    void (*arrange)(const TempVault&);
    std::string (*vault_root)(const TempVault&);
    const char* message_prefix;
};

TEST(VaultIndexDatabase, OpeningFailuresCarryTheirLeadIn) {
    const OpenFailureCase cases[] = {
        {"missing root", [](const TempVault&) {}, [](const TempVault& v) { return v.root() + "/gone"; },
         "That folder is not accessible: No such file or directory (os error 2)"},
        {".corvan is a file", [](const TempVault& v) { v.write(".corvan", "x"); },
         [](const TempVault& v) { return v.root(); }, "Could not create .corvan folder: "},
        {".corvan leads outside",
         [](const TempVault& v) { std::filesystem::create_directory_symlink("/tmp", v.path(".corvan")); },
         [](const TempVault& v) { return v.root(); }, "Path escapes the chosen folder."},
    };
    for (const auto& c : cases) {
        TempVault vault;
        c.arrange(vault);
        auto db = open_unmigrated(c.vault_root(vault));
        ASSERT_FALSE(db.ok()) << c.name;
        EXPECT_EQ(db.error().rfind(c.message_prefix, 0), 0u) << c.name << ": " << db.error();
    }
}

// Two commands meeting a new vault at the same moment both succeed and seed it once.
TEST(VaultIndexDatabase, ConcurrentFirstOpensSeedOnce) {
    TempVault vault;
    std::vector<std::thread> threads;
    std::vector<std::string> failures(6);
    for (std::size_t i = 0; i < failures.size(); ++i)
        threads.emplace_back([&, i] {
            auto db = resolve_and_open_vault_index(vault.root());
            if (!db.ok()) failures[i] = db.error();
        });
    for (auto& t : threads) t.join();
    for (const auto& f : failures) EXPECT_EQ(f, "");
    auto db = open_fresh(vault);
    EXPECT_EQ(column_texts(db,
                           "SELECT (SELECT count(*) FROM taxonomy_categories) || ',' || (SELECT count(*) FROM "
                           "taxonomy_category_tags) || ',' || (SELECT count(*) FROM prompt_output_presets) || ',' "
                           "|| (SELECT count(*) FROM prompt_templates) || ',' || (SELECT count(*) FROM "
                           "vault_automation_prefs)"),
              (std::vector<std::string>{"6,30,3,8,1"}));
}

// Another process rebuilds the index of a vault large enough that the rebuild's changes outgrow
// SQLite's page cache, and holds its transaction open for seconds: a keyword search meanwhile
// answers from the rows as they were before the rebuild ends, and a save answers ok or says
// plainly that it was saved.
// A whole-vault pass keeps its changed pages in memory only up to a bound. SQLite reads the low
// byte of a page count given to cache_spill as its on/off switch (32768 turns spilling off and
// lets memory grow with the vault), so the bound must read back as a working one.
TEST(VaultIndexDatabase, AWholeVaultPassSpillsPastItsBound) {
    TempVault vault;
    auto root = VaultRoot::resolve(vault.root());
    ASSERT_TRUE(root.ok()) << root.error();
    auto whole = open_vault_index(root.value(), IndexConnection::WholeVault);
    ASSERT_TRUE(whole.ok()) << whole.error();
    auto pages = whole->query_int64("PRAGMA cache_spill");
    ASSERT_TRUE(pages.ok()) << pages.error();
    auto page_size = whole->query_int64("PRAGMA page_size");
    ASSERT_TRUE(page_size.ok()) << page_size.error();
    EXPECT_GT(pages.value(), 0) << "spilling is off: a rebuild's memory would grow with the vault";
    EXPECT_GE(pages.value() * page_size.value(), 128LL << 20) << "the pass spills long before it must";
    EXPECT_LE(pages.value() * page_size.value(), 512LL << 20) << "the pass may hold more than its bound";
}

TEST(VaultIndexDatabase, ASecondProcessIsAnsweredDuringALongRebuild) {
    TempVault v;
    const std::string filler(4000, 'w');
    for (int i = 0; i < 1500; ++i) v.write("n" + std::to_string(i) + ".md", "note okapi " + filler + std::to_string(i));
    ASSERT_TRUE(testing::call("list_vault_entries", {{"vaultRoot", v.root()}}).ok);
    // Every note changed since, so that the rebuild writes every row again rather than keep them.
    for (int i = 0; i < 1500; ++i)
        v.write("n" + std::to_string(i) + ".md", "note okapi again " + filler + std::to_string(i));
    const std::filesystem::path held = v.path("held");
    auto outcomes = testing::run_in_children(2, [&](int child) -> std::string {
        if (child == 0) {
            // The marker stands exactly while the transaction is held.
            test_seams::rebuild_written.set([&] {
                v.write("held", "");
                std::this_thread::sleep_for(std::chrono::seconds(8));
                std::filesystem::remove(held);
            });
            auto rebuilt = testing::call("rebuild_vault_search_index", {{"vaultRoot", v.root()}});
            return rebuilt.ok ? "" : "rebuild: " + rebuilt.message();
        }
        while (!std::filesystem::exists(held)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto search = testing::call("search_vault_by_keyword_frequency",
                                    {{"vaultRoot", v.root()}, {"query", "okapi"}, {"limit", 5}});
        if (!search.ok) return "search: " + search.message();
        if (search.value.size() != 5) return "search found " + std::to_string(search.value.size());
        if (!std::filesystem::exists(held)) return "the search waited for the rebuild to end";
        auto saved = testing::call("write_vault_markdown_file",
                                   {{"vaultRoot", v.root()}, {"relativePath", "n1.md"}, {"content", "saved walrus"}});
        if (!saved.ok && saved.message() != kSavedIndexBusyText) return "save: " + saved.message();
        return "";
    });
    ASSERT_EQ(outcomes.size(), 2u);
    for (const auto& outcome : outcomes) {
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.failure, "");
    }
    // Whatever the save met, the next listing brings its row in.
    ASSERT_TRUE(testing::call("list_vault_entries", {{"vaultRoot", v.root()}}).ok);
    auto found = testing::call("search_vault_by_keyword_frequency",
                               {{"vaultRoot", v.root()}, {"query", "walrus"}, {"limit", 5}});
    ASSERT_TRUE(found.ok) << found.text;
    ASSERT_EQ(found.value.size(), 1u);
    EXPECT_EQ(found.value[0]["relativePath"], "n1.md");
}

}  // namespace
}  // namespace qs
