#pragma once
// Expectations on one command call through the channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "testing/temp_vault.h"

#include "testing/command_harness.h"

namespace qs::testing {

// Expects success and answers the reply's JSON text.
inline std::string expect_ok(const std::string& command, Json args) {
    auto answer = call(command, std::move(args));
    EXPECT_TRUE(answer.ok) << command << ": " << answer.text;
    return answer.text;
}

inline void expect_failure(const std::string& command, Json args, const std::string& message) {
    auto answer = call(command, std::move(args));
    EXPECT_FALSE(answer.ok) << command << ": " << answer.text;
    EXPECT_EQ(answer.message(), message) << command;
}

struct PayloadFault {
    std::string payload;
    std::string message;
};

// Sends each payload text under `payload_key` for a vault folder that does not exist and
// expects its message, with the folder still missing afterwards: nothing may be touched
// before the payload has been read and checked.
inline void expect_payload_faults_before_vault(const std::string& command, const std::string& payload_key,
                                               std::span<const PayloadFault> cases) {
    TempVault parent;
    const std::string missing = parent.root() + "/missing/vault";
    for (const auto& c : cases) {
        expect_failure(command, {{"vaultRoot", missing}, {payload_key, c.payload}}, c.message);
        EXPECT_FALSE(std::filesystem::exists(parent.path("missing"))) << c.message;
    }
}

}  // namespace qs::testing
