#pragma once
// The loopback host has no one to click its dialogs, so a test hands in their answers ahead:
// a JSON array taken front to back, one entry per dialog shown. A string is the folder chosen,
// null is a cancelled dialog; when the array runs out every further dialog is cancelled.
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "support/json.h"
#include "support/result.h"

namespace qs::loopback {

class DialogScript {
public:
    DialogScript() = default;  // no answers: every dialog is cancelled
    static Result<DialogScript> from_json(const Json& answers);
    static Result<DialogScript> load(const std::filesystem::path& file);

    DialogScript(DialogScript&& other) noexcept;
    DialogScript& operator=(DialogScript&& other) noexcept;

    std::optional<std::string> next_folder();

private:
    std::mutex m_mutex;
    std::deque<std::optional<std::string>> m_answers;
};

}  // namespace qs::loopback
