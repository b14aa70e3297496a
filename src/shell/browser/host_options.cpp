/*
 * Reads the command line from left to right into a HostOptions and stops at the first argument it
 * cannot accept, returning a message that names the problem. Options may come in any order, and a
 * repeated --port or --dialog-script replaces the earlier value.
 */
#include "shell/browser/host_options.h"

#include <charconv>

namespace qs::loopback {

const char* const host_usage =
    "usage: quillstack-host [--port N] [--dialog-script FILE] [--events-from-stdin]\n"
    "       quillstack-host [--dialog-script FILE] --invoke NAME ['ARGS_JSON']\n"
    "\n"
    "Serves Quillstack's page and command channel on 127.0.0.1 and prints the page's address,\n"
    "key included, as the first line of standard output. Without --dialog-script, every question,\n"
    "message and file chooser shows in the page, for the person using it to answer. With --invoke,\n"
    "runs one command and prints \"ok <json>\" or \"error <json>\".\n"
    "  --dialog-script FILE  answers for the dialogs, in order: a JSON array of folder paths, nulls\n"
    "                        (a cancelled folder dialog) and records such as\n"
    "                        {\"dialog\": \"message\", \"button\": \"Yes\"} or {\"dialog\": \"save\", \"path\": \"/x.pdf\"}\n"
    "  --events-from-stdin   read control lines: \"emit EVENT JSON\", \"drag JSON\", \"close\", \"state\"\n";

namespace {

// The whole text must be a number: "8080" passes, while "80x", "-1", "70000" and an empty text
// give nullopt. 0 is accepted.
std::optional<std::uint16_t> parse_port(const std::string& text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

Result<HostOptions> parse_host_options(const std::vector<std::string>& args) {
    HostOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i onto it, so the loop does not read it again as an
        // option; null when the option came last. The value may itself start with dashes: "--port
        // --help" takes "--help" as the port and is refused.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--help" || a == "-h") {
            // Parsing goes on, so a faulty argument after --help is still an error.
            options.help = true;
        } else if (a == "--port") {
            const std::string* v = value();
            if (!v) return fail("--port needs a port number");
            auto port = parse_port(*v);
            if (!port) return fail("--port takes a number from 0 to 65535, not " + *v);
            options.port = *port;
        } else if (a == "--dialog-script") {
            const std::string* v = value();
            if (!v) return fail("--dialog-script needs a file");
            options.dialog_script = *v;
        } else if (a == "--events-from-stdin") {
            options.events_from_stdin = true;
        } else if (a == "--invoke") {
            const std::string* name = value();
            if (!name) return fail("--invoke needs a command name");
            options.invoke_name = *name;
            // The JSON is optional, so the next argument is taken unless it looks like an option.
            // No JSON text starts with "--", and a negative number such as -5 has one dash and is
            // still read as the arguments.
            if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                const std::string& text = args[++i];
                Json parsed = Json::parse(text, nullptr, false);
                if (parsed.is_discarded()) return fail("ARGS_JSON is not valid JSON: " + text);
                options.invoke_args = std::move(parsed);
            }
        } else {
            return fail("unknown argument " + a);
        }
    }
    return options;
}

}  // namespace qs::loopback
