/*
 * Reads a page call's JSON text into a command and its arguments, and wraps the channel's reply in
 * the status envelope.
 */
#include "shell/calls/bridge_message.h"

namespace qs {

Result<BridgeCall> parse_bridge_message(std::string_view json_text) {
    // With exceptions turned off, bad JSON gives a discarded value, which the next check turns
    // into a failure.
    Json message = Json::parse(json_text.begin(), json_text.end(), nullptr, false);
    if (message.is_discarded() || !message.is_object())
        return fail("The bridge message is not an object with cmd and args.");
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) return fail("The bridge message has no command name.");
    BridgeCall call;
    call.cmd = cmd->get<std::string>();
    if (auto args = message.find("args"); args != message.end()) call.args = std::move(*args);
    return call;
}

std::string bridge_reply_json(const Reply& reply) {
    std::string out = reply.ok ? R"({"status":"ok","value":)" : R"({"status":"error","value":)";
    // The reply is already JSON text, so it goes in unquoted and unescaped; an empty one becomes
    // null to keep the envelope valid, as in {"status":"ok","value":null}.
    out += reply.json.empty() ? "null" : reply.json;
    out += '}';
    return out;
}

}  // namespace qs
