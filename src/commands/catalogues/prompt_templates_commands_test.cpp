#include <sys/stat.h>

#include <gtest/gtest.h>

#include "commands/catalogues/prompt_template_payload.h"
#include "testing/command_expect.h"
#include "testing/temp_vault.h"
#include "testing/vault_db_probe.h"

namespace qs {
namespace {

using testing::call;
using testing::expect_failure;
using testing::expect_ok;
using testing::TempVault;
using testing::VaultDbProbe;

constexpr const char* kMarkdownInstruction =
    "Please format your response in Markdown (headings, lists where helpful; fenced code blocks only for code).";
constexpr const char* kStructuredInstruction =
    "Please respond using clear numbered sections and sub-bullets (outline style).";

Json replace_args(const std::string& root, const std::string& payload) {
    return {{"vaultRoot", root}, {"payloadJson", payload}};
}

Json list_templates(const TempVault& vault) {
    return Json::parse(expect_ok("list_vault_prompt_templates", {{"vaultRoot", vault.root()}}));
}

TEST(PromptTemplateCommands, FreshVaultListsTheSeededTemplatesInKeyOrder) {
    TempVault vault;
    const Json list = list_templates(vault);
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(json_text(list[0]),
              R"({"stableKey":"general-assistant","label":"General assistant","roleCategoryLabel":"Personal",)"
              R"("templateRolePrompt":"You are a friendly general assistant. Use plain language. Ask one clarifying )"
              R"(question when the request is vague.","templateTags":["journal","idea","general"],)"
              R"("leadQuestion":"Help me think through the following:","outputStableKey":")" +
                  std::string(kMarkdownInstruction) + R"(","sortOrder":0})");
    const char* keys[] = {"general-assistant",   "business-advisor",  "marketing-growth",    "writer-editor",
                          "client-communicator", "finance-explainer", "research-summarizer", "creative-director"};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(list[i]["stableKey"], keys[i]);
        EXPECT_EQ(list[i]["sortOrder"], i);
        EXPECT_EQ(list[i]["outputStableKey"], i == 5 || i == 6 ? kStructuredInstruction : kMarkdownInstruction);
    }
}

TEST(PromptTemplateCommands, PayloadChecksComeBeforeTheVaultIsTouched) {
    const testing::PayloadFault cases[] = {
        {R"({"templates":[]})", "At least one prompt template is required."},
        {R"({"templates":[{"stableKey":"a","label":"A","leadQuestion":null}]})",
         "Invalid prompt templates JSON: invalid type: null, expected a string at line 1 column 62"},
        {R"({"templates":"none"})",
         "Invalid prompt templates JSON: invalid type: string \"none\", expected a sequence at line 1 column 19"},
        {R"({"templates":[{"stableKey":"a","label":"A","label":"B"}]})",
         "Invalid prompt templates JSON: duplicate field `label` at line 1 column 50"},
        {R"({"templates":[{"stableKey":"a","label":"A"}]}])",
         "Invalid prompt templates JSON: trailing characters at line 1 column 46"},
        {R"({"templates":[{"stableKey":"","label":"A"}]})", "Each template needs a stable key."},
        {R"({"templates":[{"stableKey":"Key","label":"A"},{"stableKey":" KEY ","label":"B"}]})",
         "Duplicate stable key (case-insensitive): KEY"},
        {R"({"templates":[{"stableKey":"Ä","label":"A"},{"stableKey":"ä","label":"B"}]})",
         "Duplicate stable key (case-insensitive): ä"},
        {R"({"templates":[{"stableKey":"a","label":" "}]})", "Template labels cannot be empty."},
        {R"({"templates":[{"stableKey":"a","label":"General"},{"stableKey":"b","label":" general "}]})",
         "Duplicate template label (case-insensitive): general"},
        {R"({"templates":[{"stableKey":"a","label":""},{"stableKey":"","label":"B"}]})",
         "Template labels cannot be empty."},
    };
    testing::expect_payload_faults_before_vault("replace_vault_prompt_templates", "payloadJson", cases);
}

TEST(PromptTemplateCommands, ReplaceStoresTrimmedTextsAndListsCleanTags) {
    TempVault vault;
    expect_ok(
        "replace_vault_prompt_templates",
        replace_args(vault.root(), R"({"templates":[{"stableKey":" b ","label":"B","roleCategoryLabel":" Coding ",)"
                                   R"("templateRolePrompt":" Be exact. ","templateTagsCsv":"  one , ,Two,,one, ",)"
                                   R"("leadQuestion":" Why? ","outputStableKey":" markdown ","sortOrder":5},)"
                                   R"({"stableKey":"a","label":"A","templateTags":["ignored"]}]})"));
    EXPECT_EQ(expect_ok("list_vault_prompt_templates", {{"vaultRoot", vault.root()}}),
              R"([{"stableKey":"b","label":"B","roleCategoryLabel":"Coding","templateRolePrompt":"Be exact.",)"
              R"("templateTags":["one","Two","one"],"leadQuestion":"Why?","outputStableKey":"markdown","sortOrder":0},)"
              R"({"stableKey":"a","label":"A","roleCategoryLabel":"","templateRolePrompt":"","templateTags":[],)"
              R"("leadQuestion":"","outputStableKey":"","sortOrder":1}])");
    EXPECT_EQ(VaultDbProbe(vault.path())
                  .dump("SELECT template_tags_csv, constraints_json, created_at IS NOT NULL "
                        "FROM prompt_templates ORDER BY sort_order"),
              "'one , ,Two,,one,'|'{}'|1\n''|'{}'|1\n");
}

TEST(PromptTemplateCommands, SplittingStoredTags) {
    struct Case {
        const char* text;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {"journal,idea,general", {"journal", "idea", "general"}},
        {" a ,\u00a0b\u3000, c", {"a", "b", "c"}},
        {" , ,, ", {}},
        {"", {}},
        {"a;b,c", {"a;b", "c"}},
        {"X,x,X", {"X", "x", "X"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_template_tags_csv(c.text), c.tags) << c.text;
}

TEST(PromptTemplateCommands, AFailedInsertLeavesTheCatalogueAsItWas) {
    TempVault vault;
    list_templates(vault);
    VaultDbProbe probe(vault.path());
    probe.exec(
        "CREATE TRIGGER refuse_boom BEFORE INSERT ON prompt_templates WHEN NEW.stable_key = 'boom' "
        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    const std::string stored = probe.dump_catalogues();
    expect_failure(
        "replace_vault_prompt_templates",
        replace_args(vault.root(), R"({"templates":[{"stableKey":"a","label":"A"},{"stableKey":"b","label":"B"},)"
                                   R"({"stableKey":"c","label":"C"},{"stableKey":" boom","label":"D"}]})"),
        "Could not insert prompt template boom: injected failure");
    EXPECT_EQ(probe.dump_catalogues(), stored);
}

TEST(PromptTemplateExport, WritesExactlyTheGivenBytes) {
    TempVault dir;
    struct Case {
        std::string path;      // as sent
        std::string relative;  // where the file must land
        std::string content;
    };
    const Case cases[] = {
        {dir.root() + "/plain.json", "plain.json", "{\"templates\":[]}"},
        {" \u00a0" + dir.root() + "/trimmed.json\u3000", "trimmed.json", "x"},
        {dir.root() + "/a/b/c/deep.json", "a/b/c/deep.json", "[\n  \"\xc3\xa9\xe2\x80\x99\"\n]"},
        {dir.root() + "/empty.json", "empty.json", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expect_ok("write_prompt_templates_export_file", {{"path", c.path}, {"content", c.content}}), "null");
        EXPECT_EQ(dir.read(c.relative), c.content) << c.relative;
    }

    // Replacing an existing file takes its whole content and keeps its permission bits; no
    // temporary file is left beside it.
    dir.write("old.json", "a much longer text than the new one");
    ::chmod(dir.path("old.json").c_str(), 0640);
    expect_ok("write_prompt_templates_export_file", {{"path", dir.root() + "/old.json"}, {"content", "new"}});
    EXPECT_EQ(dir.read("old.json"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(dir.path("old.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 5u);  // the four files and the folder a
}

TEST(PromptTemplateExport, RefusedTargets) {
    TempVault dir;
    dir.mkdir("folder");
    dir.write("kept.json", "kept");
    std::filesystem::create_symlink(dir.path("kept.json"), dir.path("link.json"));
    dir.write("file", "x");
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"  \t ", "Export path cannot be empty."},
        {"", "Export path cannot be empty."},
        {dir.root() + "/folder", "Could not write export file: Is a directory (os error 21)"},
        {dir.root() + "/link.json", "Could not write export file: Too many levels of symbolic links (os error 40)"},
        {dir.root() + "/file/sub/x.json", "Could not create export folder: Not a directory (os error 20)"},
    };
    for (const auto& c : cases)
        expect_failure("write_prompt_templates_export_file", {{"path", c.path}, {"content", "new"}}, c.message);
    EXPECT_EQ(dir.read("kept.json"), "kept");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.json")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("folder")));
}

}  // namespace
}  // namespace qs
