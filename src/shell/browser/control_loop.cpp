/*
 * Multiplexes a stop signal and standard input in one poll, and turns each complete input line
 * into one line of answer. A line goes first to the overload that takes the shell, which acts on
 * the window; what matches none of its verbs falls through to the overload that takes the event
 * stream, which handles emit and words the refusal for unknown lines. block_stop_signals has to
 * run before run_control_loop and before other threads start: a signal that some thread leaves
 * unblocked takes its ordinary effect there instead of reaching the loop.
 */
#include "shell/browser/control_loop.h"

#include "shell/browser/dialog_script.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "shell/updates/process_restart.h"

namespace qs::loopback {
namespace {

// The mask and the signalfd are both built from this set, because a signalfd delivers a signal
// dependably only while that signal is blocked.
sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void block_stop_signals() {
    sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::string handle_control_line(EventStream& events, std::string_view line) {
    // The loop cuts lines at '\n' alone, so a line ending in CRLF still carries its '\r' here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    constexpr std::string_view verb = "emit ";
    if (!line.starts_with(verb))
        return "refused expected: emit EVENT JSON, drag JSON, dialogs JSON, scale N, close or state";
    line.remove_prefix(verb.size());
    // Splits at the first space after the verb, so spaces inside the JSON survive: "emit saved
    // {"a": 1}" gives the event saved and the payload {"a": 1}.
    auto space = line.find(' ');
    std::string_view event = line.substr(0, space);
    // "emit tick" has no second space and sends null, whereas "emit tick " leaves an empty payload
    // text, which is not JSON and is refused below.
    std::string_view payload_text = space == std::string_view::npos ? std::string_view("null") : line.substr(space + 1);
    if (event.empty()) return "refused no event name";
    // With exceptions turned off, bad text comes back as a discarded value, so a mistyped line
    // gets a refusal instead of ending the loop.
    Json payload = Json::parse(payload_text, nullptr, false);
    if (payload.is_discarded()) return "refused the payload is not valid JSON";
    std::size_t reached = events.emit_counted(event, payload);
    return "emitted " + std::string(event) + " " + std::to_string(reached);
}

namespace {

Json window_state(ScriptedEdge& edge) {
    Json dialogs = Json::array();
    for (const AskedDialog& d : edge.dialogs_asked())
        dialogs.push_back(Json{{"dialog", dialog_kind_name(d.kind)}, {"shown", d.shown}});
    return Json{{"maximized", edge.maximized()},
                {"minimized", edge.minimized()},
                {"destroyed", edge.destroyed()},
                {"openedUrls", edge.opened_urls()},
                {"dialogsAsked", dialogs},
                {"answersLeft", edge.answers_left()},
                {"scriptFaults", edge.script_faults()},
                {"exitCode", edge.exit_code() ? Json(*edge.exit_code()) : Json()},
                {"restarts", edge.restarts()},
                // What a restart would execute: the installed path once an update replaced it.
                {"restartProgram", restart_executable()}};
}

}  // namespace

std::string handle_control_line(LoopbackShell& shell, std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // close and state must match the whole line; "close now" falls through to the emit overload
    // and is refused there.
    if (line == "close") return shell.edge().request_close() ? "close held" : "close destroyed";
    if (line == "state") return "state " + json_text(window_state(shell.edge()));
    constexpr std::string_view drag = "drag ";
    if (line.starts_with(drag)) {
        Json body = Json::parse(line.substr(drag.size()), nullptr, false);
        if (body.is_discarded()) return "refused the drag is not valid JSON";
        auto event = parse_drag_event(body);
        if (!event.ok()) return "refused " + event.error();
        shell.edge().inject_drag(*event);
        // Reads phase from the raw JSON, relying on parse_drag_event to have accepted it as a
        // string; get would throw on another type.
        return "dragged " + body["phase"].get<std::string>();
    }
    constexpr std::string_view dialogs = "dialogs ";
    if (line.starts_with(dialogs)) {
        Json body = Json::parse(line.substr(dialogs.size()), nullptr, false);
        if (body.is_discarded()) return "refused the dialog answers are not valid JSON";
        auto answers = dialog_script_from_json(body);
        if (!answers.ok()) return "refused " + answers.error();
        // Counted before the move below hands the answers over.
        std::size_t added = answers->size();
        shell.edge().add_answers(std::move(answers).value());
        return "dialogs added " + std::to_string(added);
    }
    constexpr std::string_view scale = "scale ";
    if (line.starts_with(scale)) {
        std::string_view text = line.substr(scale.size());
        double factor = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), factor);
        // The number must use up the whole text: "1.5" passes, "1.5x" stops at the x and is
        // refused. from_chars also accepts "inf" and "nan", hence the finiteness check.
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(factor) || factor <= 0)
            return "refused the scale factor must be a positive number";
        shell.edge().set_scale(factor);
        return "scaled " + std::string(text);
    }
    return handle_control_line(shell.events(), line);
}

void run_control_loop(LoopbackShell& shell, bool read_stdin) {
    sigset_t set = stop_signals();
    int sfd = signalfd(-1, &set, SFD_CLOEXEC);
    if (sfd < 0) throw std::runtime_error("signalfd failed");
    std::string pending;
    bool stdin_open = read_stdin;
    for (;;) {
        pollfd fds[2] = {{sfd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // Once input has ended its descriptor is left out of the poll; an ended pipe is always
        // ready and would make the loop spin.
        int n = poll(fds, stdin_open ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Checked before input, so a stop signal wins over lines that arrived at the same time.
        if (fds[0].revents & POLLIN) break;
        if (stdin_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[4096];
            ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
            // End of input and a read error are treated alike: the loop goes on waiting for the
            // signal, and an unfinished last line gets no answer.
            if (got <= 0) {
                stdin_open = false;
                continue;
            }
            pending.append(buf, static_cast<std::size_t>(got));
            // One read may bring several lines or part of one; text after the last '\n' stays in
            // pending for the next read.
            for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
                std::string answer = handle_control_line(shell, std::string_view(pending).substr(0, nl));
                // Erased after the answer is built, because the line passed above is a view into
                // pending.
                pending.erase(0, nl + 1);
                std::fputs((answer + "\n").c_str(), stdout);
                // Standard output to a pipe is block buffered, so without the flush a test waiting
                // for its answer would hang.
                std::fflush(stdout);
            }
        }
    }
    close(sfd);
}

}  // namespace qs::loopback
