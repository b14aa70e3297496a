#include "shell/browser/dialog_script.h"

#include <fstream>
#include <sstream>

namespace qs::loopback {

Result<DialogScript> DialogScript::from_json(const Json& answers) {
    if (!answers.is_array()) return fail("the dialog script must be a JSON array");
    DialogScript script;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const Json& a = answers[i];
        if (a.is_null()) script.m_answers.emplace_back(std::nullopt);
        else if (a.is_string()) script.m_answers.emplace_back(a.get<std::string>());
        else return fail("dialog script entry " + std::to_string(i) + " is neither a string nor null");
    }
    return script;
}

Result<DialogScript> DialogScript::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot read the dialog script " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    Json answers = Json::parse(text.str(), nullptr, false);
    if (answers.is_discarded()) return fail("the dialog script " + file.string() + " is not valid JSON");
    return from_json(answers);
}

DialogScript::DialogScript(DialogScript&& other) noexcept {
    std::lock_guard lock(other.m_mutex);
    m_answers = std::move(other.m_answers);
}

DialogScript& DialogScript::operator=(DialogScript&& other) noexcept {
    if (this != &other) {
        std::scoped_lock lock(m_mutex, other.m_mutex);
        m_answers = std::move(other.m_answers);
    }
    return *this;
}

std::optional<std::string> DialogScript::next_folder() {
    std::lock_guard lock(m_mutex);
    if (m_answers.empty()) return std::nullopt;
    auto answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

}  // namespace qs::loopback
