#pragma once
// A native edge without a native side: dialogs answer from a script of expected answers, the
// window is a recorded state, addresses are recorded instead of opened, and native happenings
// (a close from the system, files dragged onto the window) are injected by the caller. The C++
// tests use it, and the loopback host serves its page with it.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/app_handle.h"
#include "shell/native_edge.h"

namespace qs {

// One expected dialog and how it is answered.
struct ScriptedAnswer {
    DialogKind kind = DialogKind::Message;
    std::optional<std::string> button;              // message: the pressed label; none = closed
    std::optional<std::vector<std::string>> paths;  // open, save, folder: the picked paths; none = cancelled
};

// A script as JSON: a list of {"dialog": "message", "button": "Yes" | null},
// {"dialog": "open", "paths": ["/abs", ...] | null}, {"dialog": "save", "path": "/abs" | null} or
// {"dialog": "folder", "path": "/abs" | null}; a bare path or null is a folder answer too.
Result<std::vector<ScriptedAnswer>> parse_dialog_script(const Json& script);

// An injected drag as JSON: {"phase": "enter" | "over" | "leave" | "drop", "paths": [...],
// "position": {"x": 10, "y": 20}}; paths and position may be left out where the phase has none.
Result<DragEvent> parse_drag_event(const Json& event);

struct AskedDialog {
    DialogKind kind;
    Json shown;  // what the dialog showed: message, title, kind, buttons, filters...
};

struct EmittedEvent {
    std::string event;
    std::int64_t id;
    Json payload;
};

class ScriptedEdge final : public NativeEdge, public ShellServices {
public:
    struct Hooks {
        std::function<void(const std::string& event, std::int64_t id, const Json& payload)> on_emit;
        std::function<void(int code)> on_exit;
        std::function<void()> on_destroy;
        std::function<Status()> on_restart;
        // When set, every dialog goes to a person instead of the script: the hook shows what
        // `shown` holds and calls back once with the person's answer, which is then checked as
        // a scripted one would be.
        std::function<void(DialogKind kind, const Json& shown, std::function<void(Result<ScriptedAnswer>)> answered)>
            ask_person;
    };

    explicit ScriptedEdge(Hooks hooks = {}, PhysicalSize size = {1280, 800});

    void add_answers(std::vector<ScriptedAnswer> answers);
    std::size_t answers_left() const;

    // Native happenings.
    void inject_drag(const DragEvent& event);
    // The system's close button: true when the page holds the request back; otherwise the
    // window is destroyed, as the host would.
    bool request_close();
    void set_scale(double scale);
    // The page was reloaded or left.
    void change_page();

    // What happened.
    bool maximized() const;
    bool minimized() const;
    bool destroyed() const;
    int drags_started() const;
    std::vector<std::string> opened_urls() const;
    std::vector<AskedDialog> dialogs_asked() const;
    std::vector<EmittedEvent> emitted() const;
    std::optional<int> exit_code() const;
    int restarts() const;
    // Script answers that did not fit the dialog asked for, in order; a folder pick cannot
    // fail, so its misfits are only recorded here (and the pick is cancelled).
    std::vector<std::string> script_faults() const;

    std::optional<std::string> pick_folder_blocking(const std::string& title) override;

    void attach(WindowEventSink* sink) override;
    Status start_dragging() override;
    Status minimize() override;
    Status set_maximized(bool maximized) override;
    bool is_maximized() override;
    double scale_factor() override;
    Status destroy_window() override;
    void show_message(const MessageDialog& dialog, MessageAnswerFn answer) override;
    void show_open(const OpenDialog& dialog, OpenAnswerFn answer) override;
    void show_save(const SaveDialog& dialog, SaveAnswerFn answer) override;
    Status open_url(const std::string& url) override;
    void emit_to_page(const std::string& event, std::int64_t id, const Json& payload) override;
    void exit_process(int code) override;
    Status restart_process() override;

private:
    // The next answer, checked against the kind of dialog that is asked for.
    Result<ScriptedAnswer> next_answer(DialogKind kind, Json shown);
    // The answer from the person when there is one, else from the script; exactly once.
    void ask(DialogKind kind, Json shown, std::function<void(Result<ScriptedAnswer>)> answered);
    WindowEventSink* sink() const;
    CommandError record_fault(std::string text);

    Hooks m_hooks;
    PhysicalSize m_normal_size;
    mutable std::mutex m_mutex;
    WindowEventSink* m_sink = nullptr;
    std::vector<ScriptedAnswer> m_answers;
    std::size_t m_next = 0;
    bool m_maximized = false;
    bool m_minimized = false;
    bool m_destroyed = false;
    int m_drags = 0;
    double m_scale = 1.0;
    std::vector<std::string> m_urls;
    std::vector<AskedDialog> m_asked;
    std::vector<EmittedEvent> m_emitted;
    std::optional<int> m_exit_code;
    int m_restarts = 0;
    std::vector<std::string> m_faults;
};

}  // namespace qs
