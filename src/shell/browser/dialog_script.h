#pragma once
// The loopback host has no one to click its dialogs, so a test hands in their answers ahead: a
// JSON array taken front to back, one entry per dialog shown, each checked against the dialog
// it meets. A string is the folder chosen in the folder dialog and null a cancelled folder
// dialog; records answer the other dialogs (see parse_dialog_script). Once the array runs out,
// folder dialogs are cancelled and the other dialogs fail.
#include <filesystem>
#include <vector>

#include "shell/scripted_edge.h"
#include "support/json.h"
#include "support/result.h"

namespace qs::loopback {

Result<std::vector<ScriptedAnswer>> dialog_script_from_json(const Json& answers);
Result<std::vector<ScriptedAnswer>> load_dialog_script(const std::filesystem::path& file);

}  // namespace qs::loopback
