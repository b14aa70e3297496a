// Several program copies on one vault at once, as forked processes: catalogue changes that
// read before they write, and note writes during rebuilds, all wait for each other's locks
// instead of failing with "database is locked", and nothing they stored is lost.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <set>
#include <thread>

#include "commands/vault_index/vault_index_db.h"
#include "testing/child_processes.h"
#include "testing/command_harness.h"
#include "testing/temp_vault.h"
#include "testing/vault_index_rows.h"

namespace qs {
namespace {

using namespace qs::testing;

constexpr int kCopies = 3;
constexpr int kRounds = 20;

std::string first_failure(const Answer& answer, const std::string& what) {
    return answer.ok ? std::string() : what + ": " + answer.message();
}

void expect_no_failures(const std::vector<ChildOutcome>& outcomes) {
    ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(kCopies));
    for (const auto& outcome : outcomes) {
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.failure, "");
    }
}

TEST(CatalogueContention, CopiesAddingCategoriesAndTagsWaitForEachOther) {
    TempVault vault;
    Answer shared =
        call("insert_vault_taxonomy_category",
             {{"vaultRoot", vault.root()}, {"label", "Shared"}, {"rolePrompt", nullptr}, {"tagsJson", "[]"}});
    ASSERT_TRUE(shared.ok) << shared.text;

    auto outcomes = run_in_children(kCopies, [&](int copy) -> std::string {
        for (int round = 0; round < kRounds; ++round) {
            std::string name = std::to_string(copy) + "-" + std::to_string(round);
            Answer tag = call("append_vault_category_tags", {{"vaultRoot", vault.root()},
                                                             {"categoryLabel", "Shared"},
                                                             {"tagsJson", Json::array({"t" + name}).dump()}});
            if (!tag.ok) return first_failure(tag, "append " + name);
            Answer category =
                call("insert_vault_taxonomy_category",
                     {{"vaultRoot", vault.root()}, {"label", "C" + name}, {"rolePrompt", nullptr}, {"tagsJson", "[]"}});
            if (!category.ok) return first_failure(category, "insert " + name);
        }
        return "";
    });
    expect_no_failures(outcomes);

    Answer listed = call("list_vault_taxonomy", {{"vaultRoot", vault.root()}});
    ASSERT_TRUE(listed.ok) << listed.text;
    std::set<std::string> labels, tags, expected_labels, expected_tags;
    for (const auto& category : listed.value) {
        labels.insert(category["label"].get<std::string>());
        if (category["label"] == "Shared")
            for (const auto& tag : category["tags"]) tags.insert(tag.get<std::string>());
    }
    for (int copy = 0; copy < kCopies; ++copy)
        for (int round = 0; round < kRounds; ++round) {
            std::string name = std::to_string(copy) + "-" + std::to_string(round);
            expected_labels.insert("C" + name);
            expected_tags.insert("t" + name);
        }
    EXPECT_EQ(tags, expected_tags);
    for (const auto& label : expected_labels) EXPECT_TRUE(labels.count(label)) << label;
}

// Another program copy holds the index's write lock past the busy timeout, as a long rebuild
// does: every command that needed it says so in the plain busy text, not in SQLite's words.
TEST(CatalogueContention, CommandsThatFindTheIndexHeldSayItIsBusy) {
    TempVault vault;
    vault.write("a.md", "note");
    ASSERT_TRUE(call("rebuild_vault_search_index", {{"vaultRoot", vault.root()}}).ok);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(vault.path(".corvan/index.sqlite").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; DELETE FROM documents;", nullptr, nullptr, nullptr), SQLITE_OK);

    const Json calls[] = {
        {"append_vault_category_tags",
         {{"vaultRoot", vault.root()}, {"categoryLabel", "Marketing"}, {"tagsJson", R"(["x"])"}}},
        {"insert_vault_taxonomy_category",
         {{"vaultRoot", vault.root()}, {"label", "New"}, {"rolePrompt", nullptr}, {"tagsJson", "[]"}}},
        {"rebuild_vault_search_index", {{"vaultRoot", vault.root()}}},
        {"backfill_vault_search_body_text", {{"vaultRoot", vault.root()}}},
        {"replace_vault_taxonomy", {{"vaultRoot", vault.root()}, {"payloadJson", R"({"categories":[{"label":"A"}]})"}}},
    };
    // Side by side, so the test waits out the timeout once.
    std::vector<std::string> answers(std::size(calls));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(calls); ++i)
        threads.emplace_back([&, i] {
            Answer a = call(calls[i][0].get<std::string>(), calls[i][1]);
            answers[i] = a.ok ? "ok" : a.message();
        });
    for (auto& t : threads) t.join();
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    for (std::size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(answers[i], kVaultIndexBusyText) << calls[i][0];
}

TEST(CatalogueContention, NoteWritesDuringRebuildsWaitForTheIndex) {
    TempVault vault;
    for (int i = 0; i < 400; ++i)
        vault.write("bulk/n" + std::to_string(i) + ".md",
                    "---\ntitle: N" + std::to_string(i) + "\n---\n" + std::string(2000, 'w'));
    ASSERT_TRUE(call("rebuild_vault_search_index", {{"vaultRoot", vault.root()}}).ok);

    // Copy 0 rebuilds over and over; the others write notes meanwhile. SQLite's lock has no
    // queue: a waiting writer looks again after a sleep that grows to 100 ms, so a copy that
    // took the lock again the moment it let go could hold the others off past any timeout.
    // The rebuilding copy rests longer than that sleep between rebuilds, as a person or a
    // listing would, and every waiting write gets its turn.
    auto outcomes = run_in_children(kCopies, [&](int copy) -> std::string {
        for (int round = 0; round < kRounds; ++round) {
            if (copy == 0 && round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
            Answer answer =
                copy == 0 ? call("rebuild_vault_search_index", {{"vaultRoot", vault.root()}})
                          : call("write_vault_markdown_file",
                                 {{"vaultRoot", vault.root()},
                                  {"relativePath", "w/" + std::to_string(copy) + "-" + std::to_string(round) + ".md"},
                                  {"content", "written"}});
            if (!answer.ok) return first_failure(answer, "round " + std::to_string(round));
        }
        return "";
    });
    expect_no_failures(outcomes);
    auto rows = index_rows(vault.root());
    for (int copy = 1; copy < kCopies; ++copy)
        for (int round = 0; round < kRounds; ++round) {
            std::string id = "w/" + std::to_string(copy) + "-" + std::to_string(round) + ".md";
            EXPECT_TRUE(rows.count(id)) << id;
        }
}

}  // namespace
}  // namespace qs
