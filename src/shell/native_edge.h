#pragma once
// The one door between the shell's plugins and the native side of a host. Each host (the
// desktop window, the loopback host) implements NativeEdge; the plugins' logic is the same for
// both. Calls into the edge come from the thread that routes the page's calls (the host's main
// thread); dialog answers may come back on any thread, exactly once each.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qs {

// Folder is the vault's folder chooser, which the program's own command asks for through
// ShellServices rather than through a plugin.
enum class DialogKind { Message, Open, Save, Folder };
std::string_view dialog_kind_name(DialogKind kind);  // "message", "open", "save", "folder"

enum class MessageKind { Info, Warning, Error };
enum class ButtonSet { Ok, OkCancel, YesNo };

// The buttons' labels in display order ("Ok"; "Ok", "Cancel"; "Yes", "No"). A pressed button is
// answered by its label.
std::vector<std::string> button_labels(ButtonSet set);

struct MessageDialog {
    std::string message;
    std::string title;  // empty: the host's default title
    MessageKind kind = MessageKind::Info;
    ButtonSet buttons = ButtonSet::Ok;
    // When not empty, these buttons in this order replace `buttons`; the last is the refusing one
    // that a closed dialog answers.
    std::vector<std::string> custom_labels;
};

// The labels the dialog shows, in display order.
std::vector<std::string> message_labels(const MessageDialog& dialog);

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

struct OpenDialog {
    std::string title;
    std::string default_path;
    std::vector<FileFilter> filters;
    bool multiple = false;
    bool directory = false;
};

struct SaveDialog {
    std::string title;
    std::string default_path;  // a file name, or a path with one
    std::vector<FileFilter> filters;
    // The host asks before an existing file is replaced.
    bool confirm_overwrite = true;
};

// The label of the pressed button, or none when the dialog was closed without one (Escape,
// the window's close button).
using MessageAnswerFn = std::function<void(Result<std::optional<std::string>>)>;
// The picked paths (absolute), or none when cancelled.
using OpenAnswerFn = std::function<void(Result<std::optional<std::vector<std::string>>>)>;
using SaveAnswerFn = std::function<void(Result<std::optional<std::string>>)>;

struct PhysicalPosition {
    double x = 0;
    double y = 0;
};

struct PhysicalSize {
    int width = 0;
    int height = 0;
};

enum class DragPhase { Enter, Over, Leave, Drop };

struct DragEvent {
    DragPhase phase = DragPhase::Over;
    std::vector<std::string> paths;  // absolute; set for Enter and Drop
    PhysicalPosition position;       // physical pixels in the web view; unused for Leave
};

// What the native side reports to the plugins.
class WindowEventSink {
public:
    virtual ~WindowEventSink() = default;
    virtual void window_resized(PhysicalSize size) = 0;
    // Something asked the window to close (the system, or the page's `close`). True when the
    // request is held back for the page to decide; false when the host should destroy the window.
    virtual bool window_close_requested() = 0;
    virtual void files_dragged(const DragEvent& event) = 0;
    // The web view started showing another document (a reload, a navigation): the old page's
    // subscriptions went with it.
    virtual void page_changed() = 0;
};

class NativeEdge {
public:
    virtual ~NativeEdge() = default;

    // The plugins register themselves here once, before the first call.
    virtual void attach(WindowEventSink* sink) = 0;

    // The window "main".
    virtual Status start_dragging() = 0;
    virtual Status minimize() = 0;
    virtual Status set_maximized(bool maximized) = 0;
    virtual bool is_maximized() = 0;
    virtual double scale_factor() = 0;
    // Closes the window for good; the host ends its event loop when that was the last window.
    virtual Status destroy_window() = 0;

    virtual void show_message(const MessageDialog& dialog, MessageAnswerFn answer) = 0;
    virtual void show_open(const OpenDialog& dialog, OpenAnswerFn answer) = 0;
    virtual void show_save(const SaveDialog& dialog, SaveAnswerFn answer) = 0;

    // Hands an address, already checked against the opener's scope, to the system's handler.
    virtual Status open_url(const std::string& url) = 0;

    // Delivers one event to the page (`window.__quillstackEvent(event, id, payload)`).
    virtual void emit_to_page(const std::string& event, std::int64_t id, const Json& payload) = 0;

    virtual void exit_process(int code) = 0;
    // Starts the program again with the same arguments; returns only on failure.
    virtual Status restart_process() = 0;
};

}  // namespace qs
