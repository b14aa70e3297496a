#pragma once
// The body of a page's call to the loopback host, as ipc.ts writes it: {"cmd": NAME, "args": VALUE}.
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"

namespace qs::loopback {

struct InvokeCall {
    std::string name;
    Json args;
};

// A missing "args" is an empty object, as ipc.ts would have sent for a call without arguments.
Result<InvokeCall> parse_invoke_body(std::string_view body);

}  // namespace qs::loopback
