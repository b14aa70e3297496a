#pragma once
// The command channel: one call in, one answer out.
#include <functional>
#include <string>
#include <string_view>

#include "lib/app_handle.h"
#include "support/json.h"

namespace qs {

class BodyTable;

struct Reply {
    bool ok = false;
    std::string json;  // the result's JSON text, or the message as a JSON string
};

using ReplyFn = std::function<void(Reply)>;

struct CommandRequest {
    std::string name;
    Json args;                   // the one argument value; an object for every front-end call
    bool bytes_payload = false;  // the page passed raw bytes instead of JSON
    AppHandle app;
    ReplyFn reply;  // used exactly once; may be called from a worker thread for async commands
};

// Routes a call of one of the program's own commands to its body in `bodies`, which must live
// as long as the call (commands/command_bodies.h gives the program's; the channel lies below
// the commands and so is handed them). False when the name is not one of the commands: the
// request is dropped unanswered and the host answers "Command {} not found".
bool dispatch_command(const BodyTable& bodies, CommandRequest request);

// The decoded inputs of one call, as the invokers see them.
struct CallInput {
    std::string_view command;
    const Json& args;
    bool bytes_payload;
    const AppHandle& app;
    // Set when `args` is the call's own, which nothing reads after the decoding: the decoders
    // then move text out of it rather than copy it, so a large note is never held twice.
    bool args_taken = false;
};

inline constexpr std::string_view kOutOfMemoryText = "Not enough memory to finish this command.";

Reply error_reply(std::string_view message);
Reply ok_reply(const Json& value);

}  // namespace qs
