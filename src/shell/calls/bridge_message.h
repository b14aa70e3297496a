#pragma once
// The envelope of one call through the desktop window's script message bridge: the page posts
// {cmd, args} and always receives {status: "ok"|"error", value}; the page turns "error" into a
// rejection with the value.
#include <string>
#include <string_view>

#include "lib/channel.h"
#include "support/result.h"

namespace qs {

struct BridgeCall {
    std::string cmd;
    Json args;  // null when the page sent none
};

Result<BridgeCall> parse_bridge_message(std::string_view json_text);

// The JSON text the page receives for a reply of the channel.
std::string bridge_reply_json(const Reply& reply);

}  // namespace qs
