// The loopback host's parts that have no HTTP in them: its command line, the call body, the
// event stream, the dialog script and the main queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <vector>

#include "shell/browser/control_loop.h"
#include "shell/browser/dialog_script.h"
#include "shell/browser/event_stream.h"
#include "shell/browser/host_options.h"
#include "shell/browser/invoke_request.h"
#include "shell/browser/loopback_shell.h"
#include "shell/browser/main_queue.h"
#include "shell/calls/call_router.h"

namespace qs::loopback {
namespace {

using namespace std::chrono_literals;

// Each form is checked with ASSERT before its options are read, so a refused command line ends the
// test with the parser's message and nothing is read from a failed result.
TEST(HostOptions, ParsesEachForm) {
    auto serve = parse_host_options({"--port", "8123", "--dialog-script", "a.json", "--events-from-stdin"});
    ASSERT_TRUE(serve.ok()) << serve.error();
    EXPECT_EQ(serve->port, 8123);
    EXPECT_EQ(serve->dialog_script, "a.json");
    EXPECT_TRUE(serve->events_from_stdin);
    // Without --invoke the name stays an empty optional, which tells a serving run apart from a
    // single call.
    EXPECT_FALSE(serve->invoke_name);

    auto plain = parse_host_options({});
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->port, 0) << "no --port: any free port";

    auto invoke = parse_host_options({"--invoke", "list_vault_entries", R"({"vaultRoot":"/v"})"});
    ASSERT_TRUE(invoke.ok()) << invoke.error();
    EXPECT_EQ(invoke->invoke_name, "list_vault_entries");
    EXPECT_EQ(invoke->invoke_args, Json::parse(R"({"vaultRoot":"/v"})"));

    // The arguments after a command name are optional. Here the next word is another option, so it
    // is parsed as such and not taken for ARGS_JSON, and the arguments stay an empty object.
    auto no_args = parse_host_options({"--invoke", "vault_root_is_accessible", "--dialog-script", "d.json"});
    ASSERT_TRUE(no_args.ok()) << no_args.error();
    EXPECT_EQ(no_args->invoke_args, Json::object());
    EXPECT_EQ(no_args->dialog_script, "d.json");
}

// The messages are compared whole, so a change of wording in the parser has to be made here too.
// 65536 is one more than a 16-bit port can hold and would wrap to 0, which means any free port;
// 80x must not be read as 80.
TEST(HostOptions, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--port"}, "--port needs a port number"},
        {{"--port", "65536"}, "--port takes a number from 0 to 65535, not 65536"},
        {{"--port", "80x"}, "--port takes a number from 0 to 65535, not 80x"},
        {{"--port", "-1"}, "--port takes a number from 0 to 65535, not -1"},
        {{"--invoke"}, "--invoke needs a command name"},
        {{"--invoke", "x", "{x"}, "ARGS_JSON is not valid JSON: {x"},
        {{"--dialog-script"}, "--dialog-script needs a file"},
        {{"--bogus"}, "unknown argument --bogus"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_host_options(c.args);
        ASSERT_FALSE(parsed.ok()) << c.message;
        EXPECT_EQ(parsed.error(), c.message);
    }
}

TEST(InvokeBody, TakesNameAndArgumentsAsSent) {
    // A null inside the arguments is kept as sent and is not treated as a missing key.
    auto call = parse_invoke_body(R"({"cmd":"list_vault_entries","args":{"vaultRoot":null}})");
    ASSERT_TRUE(call.ok());
    EXPECT_EQ(call->name, "list_vault_entries");
    EXPECT_EQ(call->args, Json::parse(R"({"vaultRoot":null})"));

    auto bare = parse_invoke_body(R"({"cmd":" Nope "})");
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(bare->name, " Nope ") << "the name is passed on untrimmed";
    EXPECT_EQ(bare->args, Json::object());

    // In turn: no text at all, an array where an object is needed, an object cut short, no "cmd",
    // a "cmd" that is not a string, and a bare string that merely spells cmd.
    for (const char* body : {"", "[]", "{", R"({"args":{}})", R"({"cmd":5})", R"("cmd")"})
        EXPECT_FALSE(parse_invoke_body(body).ok()) << body;
}

// A body that arrives in pieces reads as Json::parse reads the whole text, whatever the pieces'
// sizes: long strings with escapes, every kind of number, deep nesting; and what Json::parse
// refuses is refused. Nesting far deeper than a thread's stack would take by recursion reads too.
TEST(InvokeBody, ABodyInPiecesReadsAsJsonParseReadsIt) {
    // Nine mebibytes is several times the step after which the reader gives pages back, so one
    // string is decoded across many releases.
    std::string long_text(9u << 20, 'x');
    long_text[0] = '\\';
    // The first quote lands at index 1, right behind the backslash, so the written text begins
    // with two escapes in a row. The odd stride puts the later quotes at shifting offsets within
    // the 65536-byte pieces.
    for (std::size_t i = 1; i < long_text.size(); i += 100'003) long_text[i] = '"';
    // A two-byte and a four-byte UTF-8 character, then a newline and a control byte, which may
    // stand in a JSON string only as escapes.
    long_text += "\xC3\xA9\xF0\x9F\x98\x80\n\x01";
    Json note = {{"cmd", "write_vault_markdown_file"},
                 {"args", {{"vaultRoot", "/v"}, {"relativePath", "a.md"}, {"content", long_text}}}};
    const std::string deep = R"({"cmd":"x","args":)" + std::string(2'000, '[') + std::string(2'000, ']') + "}";
    // The third body repeats the key "a", whose last value must win. The fourth sits on the edges
    // of the integer types: 18446744073709551615 still fits 64 unsigned bits and the next number
    // becomes a double, likewise around -9223372036854775808; -1E-400 is too small for a double
    // yet is still accepted. The last has a byte-order mark, loose white space and "args" ahead of
    // "cmd".
    const std::string bodies[] = {
        json_text(note),
        deep,
        R"({"cmd":"x","args":{"a":[1,-2,3.5,true,false,null,{"b":[]},[[]],{}],"c":"\u00e9\ud83d\ude00\/\b\f\r\t","a":"last"}})",
        R"({"cmd":"n","args":[0,-0,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809,-1E-400,1e-320,2.5e+3,0.000001]})",
        "\xEF\xBB\xBF  {\"args\": {\"k\": \"v\"} ,\r\n\t\"cmd\": \"y\"}  ",
    };
    for (const std::string& text : bodies) {
        Json expected = Json::parse(text);
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}, text.size()}) {
            // Single bytes are tried on the short bodies only, as the long one would take millions
            // of appends. The nested one has 18 + 4000 + 1 = 4019 bytes and so still gets them.
            if (piece == 1 && text.size() > 4096) continue;
            // The room is exactly the text's length, so that the extra byte offered below must be
            // refused. That refusal may not disturb what is already held, since the whole text is
            // read right after it.
            CallBody body(text.size());
            for (std::size_t at = 0; at < text.size(); at += piece)
                ASSERT_TRUE(body.append(text.data() + at, std::min(piece, text.size() - at)));
            EXPECT_EQ(body.size(), text.size());
            EXPECT_FALSE(body.append("x", 1)) << "past its room";
            auto call = body.take_call();
            ASSERT_TRUE(call.ok()) << text.substr(0, 80) << " in pieces of " << piece;
            EXPECT_EQ(call->name, expected["cmd"]);
            // Written out before comparing, because two Json numbers can be equal while one is an
            // integer and the other a double.
            EXPECT_EQ(json_text(call->args), json_text(expected["args"])) << text.substr(0, 80);
            // Taking the call empties the body, whether or not the text could be read.
            EXPECT_EQ(body.size(), 0u);
        }
    }
    // Among these are text after the value, trailing commas, number forms JSON does not have, a
    // number too large for a double, halves of surrogate pairs, a raw control byte, and UTF-8 that
    // is cut short (C3), encodes a surrogate (ED A0 80) or is longer than needed (C0 AF).
    const std::string refused[] = {
        R"({"cmd":"x"} {})",
        R"({"cmd":"x",})",
        "{\"cmd\":\"x\"",
        R"({"cmd":"x","args":[01]})",
        R"({"cmd":"x","args":[1.]})",
        R"({"cmd":"x","args":[-]})",
        R"({"cmd":"x","args":[.5]})",
        R"({"cmd":"x","args":[tru]})",
        R"({"cmd":"x","args":[1e400]})",
        R"({"cmd":"x","args":"\ud83d"})",
        R"({"cmd":"x","args":"\ude00"})",
        R"({"cmd":"x","args":"\x"})",
        R"({"cmd":"x","args":"\u12G4"})",
        "{\"cmd\":\"x\",\"args\":\"a\x01\"}",
        "{\"cmd\":\"x\",\"args\":\"\xC3\"}",
        "{\"cmd\":\"x\",\"args\":\"\xED\xA0\x80\"}",
        "{\"cmd\":\"x\",\"args\":\"\xC0\xAF\"}",
        R"({"cmd" "x"})",
        R"({cmd:"x"})",
        R"([1,])",
        "\"a",
        "\"a\\",
    };
    for (const std::string& text : refused) {
        // Passing false makes Json::parse return a discarded value instead of throwing. Asking it
        // first proves that each entry is one both parsers refuse.
        EXPECT_TRUE(Json::parse(text, nullptr, false).is_discarded()) << text;
        EXPECT_FALSE(parse_invoke_body(text).ok()) << text;
    }
    constexpr std::size_t kDepth = 1'000'000;
    auto deepest =
        parse_invoke_body(R"({"cmd":"x","args":)" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}");
    ASSERT_TRUE(deepest.ok());
    std::size_t depth = 0;
    // Goes down by pointer in a loop, so the check itself needs no deep stack. It stops at the
    // innermost array, which is empty and not counted: for [[]] the count is 1, hence kDepth - 1.
    for (const Json* at = &deepest->args; at->is_array() && !at->empty(); at = &(*at)[0]) ++depth;
    EXPECT_EQ(depth, kDepth - 1);
}

TEST(EventStream, EverySubscriberGetsEveryLaterEventInOrder) {
    EventStream stream;
    // The count returned is the number of subscribers reached. The event still uses up id 1, which
    // is why the first frame seen below carries id 2.
    EXPECT_EQ(stream.emit_counted("before", 0), 0u) << "nobody listening yet";
    auto a = stream.subscribe();
    auto b = stream.subscribe();
    EXPECT_EQ(stream.emit_counted("vault-changed", Json::parse(R"({"path":"a\nb.md"})")), 2u);
    stream.emit("progress", 0.5);

    // Both subscribers must yield the same frames, so taking one from a may not remove it from b.
    // With a wait of 0ms, next answers at once: a frame if one is pending, otherwise Idle.
    for (auto& s : {a, b}) {
        std::string frame;
        ASSERT_EQ(s->next(0ms, frame), EventSubscriber::Wait::Frame);
        // The newline in the path has to stay escaped within the JSON, because an empty line is
        // what ends an event in the stream.
        EXPECT_EQ(frame, "data: {\"event\":\"vault-changed\",\"id\":2,\"payload\":{\"path\":\"a\\nb.md\"}}\n\n");
        ASSERT_EQ(s->next(0ms, frame), EventSubscriber::Wait::Frame);
        EXPECT_EQ(frame, "data: {\"event\":\"progress\",\"id\":3,\"payload\":0.5}\n\n");
        EXPECT_EQ(s->next(0ms, frame), EventSubscriber::Wait::Idle);
    }

    // Only b is left to count after this.
    stream.unsubscribe(a);
    EXPECT_EQ(stream.emit_counted("late", nullptr), 1u);
}

TEST(EventStream, CloseWakesWaitersAfterTheirPendingFrames) {
    EventStream stream;
    auto s = stream.subscribe();
    stream.emit("last", true);
    auto waiter = std::async(std::launch::async, [&] {
        std::string frame;
        std::vector<EventSubscriber::Wait> seen;
        for (;;) {
            // The wait is an hour long, so the test finishes promptly only if close wakes the
            // thread. It does not matter whether close comes before or after the thread first
            // waits: the pending frame is handed out first, then Closed.
            auto w = s->next(std::chrono::hours(1), frame);
            seen.push_back(w);
            if (w == EventSubscriber::Wait::Closed) return seen;
        }
    });
    stream.close();
    auto seen = waiter.get();
    EXPECT_EQ(seen, (std::vector{EventSubscriber::Wait::Frame, EventSubscriber::Wait::Closed}));
    std::string frame;
    EXPECT_EQ(stream.subscribe()->next(0ms, frame), EventSubscriber::Wait::Closed)
        << "a late page finds the stream ended";
}

TEST(ControlLine, EmitsOrSaysWhyNot) {
    EventStream stream;
    // Subscribed before the lines are handled, so the one page accounts for the 1 in each
    // "emitted" answer and receives both frames checked at the end.
    auto page = stream.subscribe();
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {R"(emit demo {"n": 1})", "emitted demo 1"},
        {"emit bare\r", "emitted bare 1"},
        {"emit demo {oops", "refused the payload is not valid JSON"},
        {"emit ", "refused no event name"},
        {"shout demo", "refused expected: emit EVENT JSON, drag JSON, dialogs JSON, scale N, close or state"},
    };
    // A carriage return at the end of a line is not part of the event's name, and an event without
    // a payload is sent with null.
    for (const auto& c : cases) EXPECT_EQ(handle_control_line(stream, c.line), c.answer) << c.line;
    std::string frame;
    ASSERT_EQ(page->next(0ms, frame), EventSubscriber::Wait::Frame);
    EXPECT_EQ(frame, "data: {\"event\":\"demo\",\"id\":1,\"payload\":{\"n\":1}}\n\n");
    ASSERT_EQ(page->next(0ms, frame), EventSubscriber::Wait::Frame);
    EXPECT_EQ(frame, "data: {\"event\":\"bare\",\"id\":2,\"payload\":null}\n\n");
}

// Builds a shell from a script's text. ASSERT cannot be used in a function that returns a value,
// so a bad script is reported with EXPECT and the shell is made with no answers instead.
LoopbackShell shell_with(const std::string& script) {
    auto answers = dialog_script_from_json(Json::parse(script));
    EXPECT_TRUE(answers.ok()) << answers.error();
    return LoopbackShell(answers.ok() ? *answers : std::vector<ScriptedAnswer>{}, main_window_permissions(), "0.1.6");
}

TEST(DialogScript, FolderAnswersInOrderThenCancels) {
    // The null in the middle is a scripted cancel and takes its own turn. Once the three answers
    // are used up, a further pick is cancelled as well.
    auto answers = dialog_script_from_json(Json::parse(R"(["/home/u/Vault", null, "/tmp/x"])"));
    ASSERT_TRUE(answers.ok()) << answers.error();
    LoopbackShell shell(*answers, main_window_permissions(), "0.1.6");
    EXPECT_EQ(shell.pick_folder_blocking("Choose"), "/home/u/Vault");
    EXPECT_EQ(shell.pick_folder_blocking("Choose"), std::nullopt);
    EXPECT_EQ(shell.pick_folder_blocking("Choose"), "/tmp/x");
    EXPECT_EQ(shell.pick_folder_blocking("Choose"), std::nullopt);
    LoopbackShell unscripted({}, main_window_permissions(), "0.1.6");
    EXPECT_EQ(unscripted.pick_folder_blocking("Choose"), std::nullopt) << "no script: cancelled";
}

TEST(DialogScript, RefusesMalformedScripts) {
    EXPECT_EQ(dialog_script_from_json(Json::parse(R"({"a":1})")).error(), "the dialog script must be a JSON array");
    // Entries are counted from 0, so the 5 is entry 1.
    EXPECT_EQ(dialog_script_from_json(Json::parse(R"(["/a", 5])")).error(),
              "dialog script entry 1 is neither a string, null nor an answer record");
    EXPECT_FALSE(dialog_script_from_json(Json::parse(R"([{"dialog": "confirm"}])")).ok());

    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    auto dir = std::filesystem::temp_directory_path() / ("qs-dialog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before it is loaded.
    std::ofstream(dir / "bad.json") << "[\"/a\",";
    std::ofstream(dir / "good.json") << "[\"/a\", {\"dialog\": \"message\", \"button\": \"Yes\"}]";
    EXPECT_EQ(load_dialog_script(dir / "bad.json").error(),
              "the dialog script " + (dir / "bad.json").string() + " is not valid JSON");
    EXPECT_FALSE(load_dialog_script(dir / "missing.json").ok());
    auto good = load_dialog_script(dir / "good.json");
    ASSERT_TRUE(good.ok());
    ASSERT_EQ(good->size(), 2u);
    // A plain string in a script stands for a folder answer, while a record names its dialog and
    // its button.
    EXPECT_EQ((*good)[0].kind, DialogKind::Folder);
    EXPECT_EQ((*good)[1].button, "Yes");
    std::filesystem::remove_all(dir);
}

TEST(ControlLine, DrivesTheStandInWindow) {
    LoopbackShell shell = shell_with("[]");
    auto page = shell.events().subscribe();
    // Sends a command through the router as the main window would. The reply is stored in a local
    // through a reference, so it has to arrive before route_call returns; if none came, the result
    // is empty.
    auto call = [&](const std::string& name, Json args) {
        std::optional<Reply> got;
        CommandRequest req;
        req.name = name;
        req.args = std::move(args);
        req.reply = [&](Reply r) { got = r; };
        AppContext context;
        context.permissions = &main_window_permissions();
        route_call(context, shell.plugins(), std::move(req));
        return got;
    };
    // Nobody listens for drops yet. The answer is the same as for the drop after the listen call,
    // but no event goes out: the frame read below has id 1 and nothing follows it.
    EXPECT_EQ(handle_control_line(shell, R"(drag {"phase":"drop","paths":["/a.md"],"position":{"x":1,"y":2}})"),
              "dragged drop");
    ASSERT_TRUE(call("plugin:event|listen", Json{{"event", "window://drag-drop"}})->ok);
    EXPECT_EQ(handle_control_line(shell, R"(drag {"phase":"drop","paths":["/a.md"],"position":{"x":1,"y":2}})"),
              "dragged drop");
    // rfind from position 0 finds the text only at the very start, so this checks the beginning of
    // the answer and leaves the rest of the message free.
    EXPECT_EQ(handle_control_line(shell, R"(drag {"phase":"hover"})").rfind("refused Drag event: unknown phase", 0),
              0u);
    EXPECT_EQ(handle_control_line(shell, "drag {"), "refused the drag is not valid JSON");
    std::string frame;
    ASSERT_EQ(page->next(0ms, frame), EventSubscriber::Wait::Frame);  // only the drop made while listened for
    // The phase picks the event and is not repeated in the payload. The whole numbers sent as the
    // position come back as 1.0 and 2.0.
    EXPECT_EQ(frame,
              "data: {\"event\":\"window://drag-drop\",\"id\":1,\"payload\":{\"paths\":[\"/a.md\"],"
              "\"position\":{\"x\":1.0,\"y\":2.0}}}\n\n");
    EXPECT_EQ(page->next(0ms, frame), EventSubscriber::Wait::Idle);

    ASSERT_TRUE(call("plugin:window|toggle_maximize", Json::object())->ok);
    ASSERT_TRUE(call("plugin:opener|open_url", Json{{"url", "https://example.org/"}})->ok);
    // Skips six characters, the length of "state" and a space, to leave the JSON alone.
    Json state = Json::parse(handle_control_line(shell, "state").substr(6));
    EXPECT_EQ(state["maximized"], true);
    EXPECT_EQ(state["openedUrls"], Json::array({"https://example.org/"}));
    EXPECT_EQ(state["destroyed"], false);

    // With a listener for the close request the window is held open; the second shell has none, so
    // there the same line destroys the window at once.
    ASSERT_TRUE(call("plugin:event|listen", Json{{"event", "window://close-requested"}})->ok);
    EXPECT_EQ(handle_control_line(shell, "close"), "close held");
    LoopbackShell unlistened = shell_with("[]");
    EXPECT_EQ(handle_control_line(unlistened, "close"), "close destroyed");
}

TEST(ControlLine, AddsDialogAnswersAndSetsTheScaleDuringARun) {
    LoopbackShell shell = shell_with(R"(["/first"])");
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {R"(dialogs [{"dialog":"message","button":"Import"}, "/second"])", "dialogs added 2"},
        {"dialogs []", "dialogs added 0"},
        {"dialogs [5]", "refused dialog script entry 0 is neither a string, null nor an answer record"},
        {"dialogs {", "refused the dialog answers are not valid JSON"},
        {"scale 1.5", "scaled 1.5"},
        {"scale 0", "refused the scale factor must be a positive number"},
        {"scale 2x", "refused the scale factor must be a positive number"},
        {"scale inf", "refused the scale factor must be a positive number"},
    };
    // The lines run in order on one shell, and a refused line must change nothing: the scale
    // remains 1.5 after three bad ones, and the answers left are 1 from the start plus 2 added.
    for (const auto& c : cases) EXPECT_EQ(handle_control_line(shell, c.line), c.answer) << c.line;
    EXPECT_EQ(shell.edge().scale_factor(), 1.5);
    EXPECT_EQ(shell.edge().answers_left(), 3u);
    EXPECT_EQ(shell.pick_folder_blocking("Choose"), "/first") << "added answers come after the waiting ones";

    std::optional<Reply> got;
    CommandRequest req;
    req.name = "plugin:dialog|message";
    req.args = Json{{"message", "Import 2 files?"}, {"buttons", {{"custom", {"Import", "Cancel"}}}}};
    req.reply = [&](Reply r) { got = r; };
    AppContext context;
    context.permissions = &main_window_permissions();
    // The next waiting answer is the added message record, so the dialog returns its button. The
    // reply is JSON text, hence the quotes around Import.
    route_call(context, shell.plugins(), std::move(req));
    ASSERT_TRUE(got && got->ok);
    EXPECT_EQ(got->json, "\"Import\"");
    EXPECT_EQ(shell.pick_folder_blocking("Choose"), "/second");
}

TEST(MainQueue, RunsTasksOneAtATimeInPostOrder) {
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    {
        // The queue is declared after the variables its tasks refer to and is gone before they are
        // checked, so no task can outlive them.
        MainQueue queue;
        for (int i = 0; i < 200; ++i) {
            // The number is captured by value, since the loop has moved on by the time a task
            // runs.
            queue.post([&, i] {
                // fetch_add returns the count before the addition, so anything but 0 means another
                // task was still running. The vector has no lock of its own and relies on the same
                // one-at-a-time rule.
                if (running.fetch_add(1) != 0) overlapped = true;
                order.push_back(i);
                running.fetch_sub(1);
            });
        }
        queue.stop();
    }
    EXPECT_FALSE(overlapped);
    // The size must be right before the loop below indexes up to 199.
    ASSERT_EQ(order.size(), 200u) << "stop runs what was posted before it";
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
}  // namespace qs::loopback
