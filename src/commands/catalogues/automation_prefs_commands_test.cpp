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

std::string prefs_text(long count, bool silent, bool prefill) {
    return R"({"manualClassifiedSaveCount":)" + std::to_string(count) + R"(,"silentVaultSaveEnabled":)" +
           (silent ? "true" : "false") + R"(,"aiTaxonomyPrefillEnabled":)" + (prefill ? "true" : "false") + "}";
}

std::string set_prefs(const TempVault& vault, const std::string& patch) {
    return expect_ok("set_vault_automation_prefs", {{"vaultRoot", vault.root()}, {"patchJson", patch}});
}

TEST(AutomationPrefsCommands, FreshVaultAndPatches) {
    TempVault vault;
    EXPECT_EQ(expect_ok("get_vault_automation_prefs", {{"vaultRoot", vault.root()}}), prefs_text(0, false, true));
    struct Case {
        std::string patch;
        std::string reply;
    };
    const Case cases[] = {
        {R"({"aiTaxonomyPrefillEnabled":false})", prefs_text(0, false, false)},
        {R"({"silentVaultSaveEnabled":true,"manualClassifiedSaveCount":40})", prefs_text(0, true, false)},
        {R"({})", prefs_text(0, true, false)},
        {R"({"silentVaultSaveEnabled":null,"aiTaxonomyPrefillEnabled":null})", prefs_text(0, true, false)},
        {" {\"silentVaultSaveEnabled\":false, \"aiTaxonomyPrefillEnabled\":true}\n", prefs_text(0, false, true)},
    };
    for (const auto& c : cases) EXPECT_EQ(set_prefs(vault, c.patch), c.reply) << c.patch;
}

TEST(AutomationPrefsCommands, PatchChecksComeBeforeTheVaultIsTouched) {
    const testing::PayloadFault cases[] = {
        {R"({"silentVaultSaveEnabled":1})",
         "Invalid automation prefs JSON: invalid type: integer `1`, expected a boolean at line 1 column 27"},
        {R"({"silentVaultSaveEnabled":"true"})",
         "Invalid automation prefs JSON: invalid type: string \"true\", expected a boolean at line 1 column 32"},
        {R"({"aiTaxonomyPrefillEnabled":true,"aiTaxonomyPrefillEnabled":false})",
         "Invalid automation prefs JSON: duplicate field `aiTaxonomyPrefillEnabled` at line 1 column 59"},
        {R"({} {})", "Invalid automation prefs JSON: trailing characters at line 1 column 4"},
        {R"([])",
         "Invalid automation prefs JSON: invalid type: sequence, expected struct VaultAutomationPrefsPatch at line 1 "
         "column 0"},
        {R"()", "Invalid automation prefs JSON: EOF while parsing a value at line 1 column 0"},
    };
    testing::expect_payload_faults_before_vault("set_vault_automation_prefs", "patchJson", cases);
}

TEST(AutomationPrefsCommands, IncrementsAndStoredValuesAreReadBack) {
    TempVault vault;
    for (int expected = 1; expected <= 3; ++expected)
        EXPECT_EQ(expect_ok("increment_manual_classified_save_count", {{"vaultRoot", vault.root()}}),
                  prefs_text(expected, false, true));

    VaultDbProbe probe(vault.path());
    probe.exec("UPDATE vault_automation_prefs SET silent_vault_save_enabled = 2, ai_taxonomy_prefill_enabled = 0");
    EXPECT_EQ(expect_ok("get_vault_automation_prefs", {{"vaultRoot", vault.root()}}), prefs_text(3, true, false));

    // What the reply shows is what the database holds after the change, not the request.
    probe.exec(
        "CREATE TRIGGER count_saves AFTER UPDATE OF ai_taxonomy_prefill_enabled ON vault_automation_prefs "
        "BEGIN UPDATE vault_automation_prefs SET manual_classified_save_count = 99; END");
    EXPECT_EQ(set_prefs(vault, R"({"aiTaxonomyPrefillEnabled":true})"), prefs_text(99, true, true));

    probe.exec("UPDATE vault_automation_prefs SET manual_classified_save_count = 'many'");
    expect_failure("get_vault_automation_prefs", {{"vaultRoot", vault.root()}},
                   "Could not read vault_automation_prefs: column manual_classified_save_count (index 0) holds text, "
                   "expected an integer");
}

// The two switches change together or not at all.
TEST(AutomationPrefsCommands, AFailedPatchStoresNothing) {
    TempVault vault;
    expect_ok("get_vault_automation_prefs", {{"vaultRoot", vault.root()}});
    VaultDbProbe probe(vault.path());
    probe.exec(
        "CREATE TRIGGER refuse_prefill BEFORE UPDATE OF ai_taxonomy_prefill_enabled ON vault_automation_prefs "
        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    expect_failure("set_vault_automation_prefs",
                   {{"vaultRoot", vault.root()},
                    {"patchJson", R"({"silentVaultSaveEnabled":true,"aiTaxonomyPrefillEnabled":false})"}},
                   "Could not update ai_taxonomy_prefill_enabled: injected failure");
    EXPECT_EQ(expect_ok("get_vault_automation_prefs", {{"vaultRoot", vault.root()}}), prefs_text(0, false, true));
}

TEST(AutomationPrefsCommands, ALockedDatabaseAnswersBusyAndChangesNothing) {
    TempVault vault;
    expect_ok("get_vault_automation_prefs", {{"vaultRoot", vault.root()}});
    VaultDbProbe holder(vault.path());
    holder.exec("BEGIN; SELECT COUNT(*) FROM vault_automation_prefs;");
    testing::expect_busy_failure("set_vault_automation_prefs",
                                 {{"vaultRoot", vault.root()}, {"patchJson", R"({"silentVaultSaveEnabled":true})"}},
                                 "Could not commit automation prefs update: database is locked");
    holder.exec("ROLLBACK");
    EXPECT_EQ(expect_ok("get_vault_automation_prefs", {{"vaultRoot", vault.root()}}), prefs_text(0, false, true));
}

}  // namespace
}  // namespace qs
