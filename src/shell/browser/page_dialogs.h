#pragma once
// The loopback host's dialogs when a person uses its page: each question, message and file
// chooser is handed to the page as an event, shown there, and answered by the person through
// the host's own calls. Until answered a dialog stays pending, so a page opened or reloaded
// later still shows it. A chooser lists and picks only inside the chooser's roots (the user's
// home and Documents folders, the folders the page's file access is scoped to), resolved
// through every link before the check.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/calls/event_sink.h"
#include "shell/scripted_edge.h"
#include "support/json.h"
#include "support/result.h"

namespace qs::loopback {

inline constexpr const char* k_page_dialog_event = "quillstack://page-dialog";
inline constexpr const char* k_page_dialog_done_event = "quillstack://page-dialog-done";

class PageDialogs {
public:
    using Answered = std::function<void(Result<ScriptedAnswer>)>;

    PageDialogs(EventSink& events, std::vector<std::filesystem::path> roots);

    // Shows a dialog in the page: {"id", "dialog", "shown"} goes out as an event.
    void ask(DialogKind kind, const Json& shown, Answered answered);
    // Every dialog not yet answered, oldest first, in the event's form.
    Json pending() const;
    // The person's answer to one dialog: a button label or null for a message; a path, a list
    // of paths or null for a chooser. A path that is not allowed fails and leaves the dialog
    // open, so the person can pick again.
    Status answer(std::uint64_t id, const Json& answer);
    // One folder for a chooser: {"path", "parent" (null at a root), "roots", "entries": [{"name",
    // "folder"}]}, folders first; hidden entries are left out as the vault's listing leaves them.
    Result<Json> list_folder(const std::string& path) const;
    // Answers every open dialog as closed without a choice, so no call still waits for one
    // when the host stops.
    void close_all();

private:
    struct Pending {
        DialogKind kind;
        Json shown;
        Answered answered;
    };
    Result<ScriptedAnswer> checked(const Pending& dialog, const Json& answer) const;
    // The path resolved through its links, when it lies inside a root.
    Result<std::filesystem::path> inside_roots(const std::string& path) const;
    std::filesystem::path start_folder() const;

    EventSink& m_events;
    std::vector<std::filesystem::path> m_roots;
    mutable std::mutex m_mutex;
    std::map<std::uint64_t, Pending> m_pending;
    std::uint64_t m_next_id = 1;
};

// The chooser's roots for this user: the home folder and the Documents folder, when they exist.
std::vector<std::filesystem::path> chooser_roots();

}  // namespace qs::loopback
