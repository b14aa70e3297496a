#include <gtest/gtest.h>

#include "shell/calls/bridge_message.h"

namespace qs {
namespace {

TEST(BridgeMessage, ParsesCommandAndArgumentsAndRefusesOtherShapes) {
    auto call = parse_bridge_message(R"({"cmd":"list_vault_entries","args":{"vaultRoot":"/v"}})");
    ASSERT_TRUE(call.ok());
    EXPECT_EQ(call->cmd, "list_vault_entries");
    EXPECT_EQ(call->args, Json::parse(R"({"vaultRoot":"/v"})"));

    auto bare = parse_bridge_message(R"({"cmd":"prepare_vault"})");
    ASSERT_TRUE(bare.ok());
    EXPECT_TRUE(bare->args.is_null());

    for (const char* bad : {"", "null", "[]", R"({"args":{}})", R"({"cmd":5})", "{\"cmd\":"}) {
        auto r = parse_bridge_message(bad);
        EXPECT_FALSE(r.ok()) << bad;
    }
}

TEST(BridgeMessage, EveryReplyResolvesWithStatusAndValue) {
    EXPECT_EQ(bridge_reply_json(ok_reply(Json::parse(R"({"a":[1,2.5]})"))), R"({"status":"ok","value":{"a":[1,2.5]}})");
    EXPECT_EQ(bridge_reply_json(ok_reply(nullptr)), R"({"status":"ok","value":null})");
    EXPECT_EQ(bridge_reply_json(error_reply("Command x not found")),
              R"({"status":"error","value":"Command x not found"})");
    EXPECT_EQ(bridge_reply_json(Reply{true, ""}), R"({"status":"ok","value":null})");
}

}  // namespace
}  // namespace qs
