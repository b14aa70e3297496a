/*
 * Turns JSON, given directly or read from a file, into scripted answers; both ways pass the same
 * shape check before parse_dialog_script reads the entries.
 */
#include "shell/browser/dialog_script.h"

#include <fstream>
#include <sstream>

namespace qs::loopback {

Result<std::vector<ScriptedAnswer>> dialog_script_from_json(const Json& answers) {
    if (!answers.is_array()) return fail("the dialog script must be a JSON array");
    // Checked here so that the error can name the entry, counted from 0: in ["/a", 5] the fault is
    // reported for entry 1.
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (!answers[i].is_null() && !answers[i].is_string() && !answers[i].is_object())
            return fail("dialog script entry " + std::to_string(i) + " is neither a string, null nor an answer record");
    return parse_dialog_script(answers);
}

Result<std::vector<ScriptedAnswer>> load_dialog_script(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot read the dialog script " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    Json answers = Json::parse(text.str(), nullptr, false);
    if (answers.is_discarded()) return fail("the dialog script " + file.string() + " is not valid JSON");
    return dialog_script_from_json(answers);
}

}  // namespace qs::loopback
