// Front matter that the YAML library once crashed on, after it had reported the block's
// problem: every command that reads notes must take such a note as one without front-matter
// facts, and the vault must stay usable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/vault/test_support/index_rows.h"
#include "support/yaml_value.h"
#include "testing/command_harness.h"
#include "testing/temp_vault.h"

namespace qs {
namespace {

using qs::testing::Answer;
using qs::testing::call;
using qs::testing::TempVault;

const std::vector<std::string>& blocks() {
    static const std::vector<std::string> all = {
        "title: x\n? k:\t-",
        "? -*:\t-",
        std::string("? ::\t\0", 6),
        "?\n -:\t-",
    };
    return all;
}

std::string note(const std::string& block) { return "---\n" + block + "\n---\nBody\n"; }

std::string name(std::size_t i) { return "note" + std::to_string(i) + ".md"; }

TEST(UnreadableFrontMatter, TheReaderRefusesTheBlocks) {
    for (const auto& block : blocks()) {
        auto value = read_yaml(block);
        ASSERT_FALSE(value.ok()) << block;
        EXPECT_NE(value.error().find(" at line "), std::string::npos) << value.error();
    }
    // A tab after a value is only refused where it would end the read that way.
    for (const char* readable : {"a:\t-b", "? k\n: v", "title: \"?\"\nk:\tv", "? a\n: b:\tc", "q: \"?\"\na:\t-b"}) {
        EXPECT_TRUE(read_yaml(readable).ok()) << readable;
    }
}

TEST(UnreadableFrontMatter, SavedNotesAreIndexedWithoutFacts) {
    TempVault v;
    for (std::size_t i = 0; i < blocks().size(); ++i) {
        Answer a = call("write_vault_markdown_file",
                        {{"vaultRoot", v.root()}, {"relativePath", name(i)}, {"content", note(blocks()[i])}});
        ASSERT_TRUE(a.ok) << a.message();
        EXPECT_EQ(v.read(name(i)), note(blocks()[i]));
    }
    auto rows = testing::index_metadata(v.root());
    ASSERT_EQ(rows.size(), blocks().size());
    for (const auto& [id, metadata] : rows) EXPECT_EQ(metadata, "{}") << id;
}

TEST(UnreadableFrontMatter, AVaultHoldingThemOpensListsAndRebuilds) {
    TempVault v;
    for (std::size_t i = 0; i < blocks().size(); ++i) v.write(name(i), note(blocks()[i]));
    v.write("plain.md", "---\ntype: master\n---\nBody\n");

    Answer listed = call("list_vault_entries", {{"vaultRoot", v.root()}});
    ASSERT_TRUE(listed.ok) << listed.message();
    ASSERT_EQ(listed.value.size(), blocks().size() + 1);
    for (const auto& entry : listed.value) {
        if (entry["name"] == "plain.md") EXPECT_EQ(entry["markdownDocType"], "master");
        else EXPECT_FALSE(entry.contains("markdownDocType")) << entry.dump();
    }
    // The listing found the index empty and filled it.
    auto rows = testing::index_metadata(v.root());
    ASSERT_EQ(rows.size(), blocks().size() + 1);
    for (std::size_t i = 0; i < blocks().size(); ++i) EXPECT_EQ(rows[name(i)], "{}");

    for (const char* command : {"rebuild_vault_search_index", "backfill_vault_search_body_text",
                                "prepare_existing_vault", "list_vault_entries"}) {
        Answer a = call(command, {{"vaultRoot", v.root()}});
        EXPECT_TRUE(a.ok) << command << ": " << a.message();
    }
    Answer found = call("search_vault_by_keyword_frequency", {{"vaultRoot", v.root()}, {"query", "Body"}});
    ASSERT_TRUE(found.ok) << found.message();
    EXPECT_EQ(found.value.size(), blocks().size() + 1);
}

TEST(UnreadableFrontMatter, ImportedNotesAreIndexedWithoutFacts) {
    TempVault outside, v;
    std::vector<std::string> sources;
    Json pasted = Json::array();
    for (std::size_t i = 0; i < blocks().size(); ++i) {
        outside.write(name(i), note(blocks()[i]));
        sources.push_back(outside.path(name(i)).string());
        pasted.push_back({{"fileName", "pasted-" + name(i)}, {"content", note(blocks()[i])}});
    }
    Answer external = call("import_external_markdown_files",
                           {{"vaultRoot", v.root()}, {"destParentRelative", ""}, {"sourcePaths", sources}});
    ASSERT_TRUE(external.ok) << external.message();
    EXPECT_EQ(external.value.size(), blocks().size());
    Answer clipboard =
        call("import_pasted_markdown_files", {{"vaultRoot", v.root()}, {"destParentRelative", ""}, {"files", pasted}});
    ASSERT_TRUE(clipboard.ok) << clipboard.message();
    auto rows = testing::index_metadata(v.root());
    ASSERT_EQ(rows.size(), 2 * blocks().size());
    for (const auto& [id, metadata] : rows) EXPECT_EQ(metadata, "{}") << id;
}

}  // namespace
}  // namespace qs
