#include "commands/catalogues/automation_prefs_records.h"
#include "commands/catalogues/catalogue_payload.h"

namespace qs {

Result<VaultAutomationPrefsPatch> parse_automation_prefs_patch(std::string_view text) {
    return read_catalogue_payload(
        text, "Invalid automation prefs JSON: ", [](StrictJsonReader& reader) -> Result<VaultAutomationPrefsPatch> {
            static constexpr RecordField fields[] = {{"silentVaultSaveEnabled"}, {"aiTaxonomyPrefillEnabled"}};
            VaultAutomationPrefsPatch patch;
            QS_CHECK(reader.read_record("struct VaultAutomationPrefsPatch", fields, [&](std::size_t i) -> Status {
                QS_TRY(flag, reader.read_optional_bool());
                (i == 0 ? patch.silent_vault_save_enabled : patch.ai_taxonomy_prefill_enabled) = flag;
                return ok_status();
            }));
            return patch;
        });
}

}  // namespace qs
