#include <gtest/gtest.h>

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

Json replace_args(const std::string& root, const std::string& payload) {
    return {{"vaultRoot", root}, {"payloadJson", payload}};
}

TEST(OutputPresetCommands, FreshVaultListsTheSeededPresetsInKeyOrder) {
    TempVault vault;
    EXPECT_EQ(expect_ok("list_vault_prompt_output_presets", {{"vaultRoot", vault.root()}}),
              R"([{"stableKey":"markdown","label":"Markdown","instruction":"Please format your response in Markdown )"
              R"((headings, lists where helpful; fenced code blocks only for code).","sortOrder":0},)"
              R"({"stableKey":"plain","label":"Plain text","instruction":"Please respond in plain text only (no )"
              R"(Markdown or other markup).","sortOrder":1},)"
              R"({"stableKey":"structured","label":"Structured outline","instruction":"Please respond using clear )"
              R"(numbered sections and sub-bullets (outline style).","sortOrder":2}])");
}

TEST(OutputPresetCommands, PayloadChecksComeBeforeTheVaultIsTouched) {
    const testing::PayloadFault cases[] = {
        {R"({"presets":[]})", "At least one output preset is required."},
        {R"({})", "Invalid output presets JSON: missing field `presets` at line 1 column 2"},
        {R"({"presets":{}})",
         "Invalid output presets JSON: invalid type: map, expected a sequence at line 1 column 11"},
        {R"({"presets":[{"StableKey":"a","label":"A"}]})",
         "Invalid output presets JSON: missing field `stableKey` at line 1 column 41"},
        {R"({"presets":[{"stableKey":"a","label":"A","instruction":null}]})",
         "Invalid output presets JSON: invalid type: null, expected a string at line 1 column 59"},
        {R"({"presets":[{"stableKey":" ","label":"A"}]})", "Each preset needs a stable key (internal id)."},
        {R"({"presets":[{"stableKey":" Md ","label":"A"},{"stableKey":"md","label":"B"}]})",
         "Duplicate stable key (case-insensitive): md"},
        {R"({"presets":[{"stableKey":"É","label":"A"},{"stableKey":"é","label":"B"}]})",
         "Duplicate stable key (case-insensitive): é"},
        {R"({"presets":[{"stableKey":"a","label":"\u3000"}]})", "Output preset labels cannot be empty."},
        {R"({"presets":[{"stableKey":"a","label":"Plain"},{"stableKey":"b","label":" PLAIN "}]})",
         "Duplicate preset label (case-insensitive): PLAIN"},
        {R"({"presets":[{"stableKey":"a","label":""},{"stableKey":"","label":"B"}]})",
         "Output preset labels cannot be empty."},
    };
    testing::expect_payload_faults_before_vault("replace_vault_prompt_output_presets", "payloadJson", cases);
}

TEST(OutputPresetCommands, ReplaceStoresTrimmedRowsInSubmittedOrder) {
    TempVault vault;
    expect_ok("replace_vault_prompt_output_presets",
              replace_args(vault.root(), R"({"presets":[{"stableKey":" b ","label":"\u00a0Bee  line ","instruction":)"
                                         R"(" Say  it. ","sortOrder":7},{"label":"A","stableKey":"a"}]})"));
    EXPECT_EQ(expect_ok("list_vault_prompt_output_presets", {{"vaultRoot", vault.root()}}),
              R"([{"stableKey":"b","label":"Bee  line","instruction":"Say  it.","sortOrder":0},)"
              R"({"stableKey":"a","label":"A","instruction":"","sortOrder":1}])");
}

TEST(OutputPresetCommands, AFailedInsertLeavesTheCatalogueAsItWas) {
    TempVault vault;
    expect_ok("list_vault_prompt_output_presets", {{"vaultRoot", vault.root()}});
    VaultDbProbe probe(vault.path());
    probe.exec(
        "CREATE TRIGGER refuse_boom BEFORE INSERT ON prompt_output_presets WHEN NEW.stable_key = 'boom' "
        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    const std::string stored = probe.dump_catalogues();
    expect_failure(
        "replace_vault_prompt_output_presets",
        replace_args(vault.root(), R"({"presets":[{"stableKey":"a","label":"A"},{"stableKey":"b","label":"B"},)"
                                   R"({"stableKey":"boom","label":"C"}]})"),
        "Could not insert output preset boom: injected failure");
    EXPECT_EQ(probe.dump_catalogues(), stored);
}

TEST(OutputPresetCommands, ListingReportsRowsOfTheWrongType) {
    TempVault vault;
    expect_ok("list_vault_prompt_output_presets", {{"vaultRoot", vault.root()}});
    VaultDbProbe(vault.path()).exec("UPDATE prompt_output_presets SET sort_order = 'first' WHERE stable_key = 'plain'");
    expect_failure("list_vault_prompt_output_presets", {{"vaultRoot", vault.root()}},
                   "Prompt output preset row failed: column sort_order (index 3) holds text, expected an integer");
}

}  // namespace
}  // namespace qs
