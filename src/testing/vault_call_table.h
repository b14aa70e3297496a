#pragma once
// Tables of command calls on a fresh temporary vault: each case arranges the vault, calls one
// command with arguments in which "$ROOT" stands for the vault folder, and states the answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/command_harness.h"
#include "testing/temp_vault.h"

namespace qs::testing {

inline Json with_root(const Json& args, const std::string& root) {
    if (args.is_string()) {
        std::string text = args.get<std::string>();
        for (std::size_t at = text.find("$ROOT"); at != std::string::npos; at = text.find("$ROOT", at + root.size()))
            text.replace(at, 5, root);
        return text;
    }
    Json out = args;
    if (args.is_object())
        for (auto it = args.begin(); it != args.end(); ++it) out[it.key()] = with_root(it.value(), root);
    if (args.is_array())
        for (std::size_t i = 0; i < args.size(); ++i) out[i] = with_root(args[i], root);
    return out;
}

struct CallCase {
    const char* what;
    std::function<void(const TempVault&)> arrange;
    const char* command;
    Json args;
    bool ok;
    Json expected;  // the reply value, or the message text when not ok; "$ROOT" replaced
    std::function<void(const TempVault&)> check = {};
};

inline void run_call_table(const std::vector<CallCase>& cases) {
    for (const auto& c : cases) {
        TempVault vault;
        if (c.arrange) c.arrange(vault);
        Answer answer = call(c.command, with_root(c.args, vault.root()));
        ASSERT_TRUE(answer.handled) << c.what;
        EXPECT_EQ(answer.ok, c.ok) << c.what << ": " << answer.text;
        EXPECT_EQ(answer.value, with_root(c.expected, vault.root())) << c.what;
        if (c.check) c.check(vault);
    }
}

inline Json args(std::initializer_list<std::pair<const char*, Json>> pairs) {
    Json out = Json::object();
    for (const auto& [k, v] : pairs) out[k] = v;
    return out;
}

}  // namespace qs::testing
