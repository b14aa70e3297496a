#include "shell/browser/invoke_request.h"

namespace qs::loopback {

Result<InvokeCall> parse_invoke_body(std::string_view body) {
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return fail("The call's body is not a JSON object.");
    auto cmd = parsed.find("cmd");
    if (cmd == parsed.end() || !cmd->is_string()) return fail("The call names no command.");
    InvokeCall call;
    call.name = cmd->get<std::string>();
    auto args = parsed.find("args");
    call.args = args == parsed.end() ? Json::object() : std::move(*args);
    return call;
}

}  // namespace qs::loopback
