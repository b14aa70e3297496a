#pragma once
// Expectations on one command call through the channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "commands/vault_index/vault_index_db.h"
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

// A command that meets a database locked by another connection fails with the busy error at
// the first step that needs the lock: the migration before the command's own work when the
// migration has to write, the start of the command's own write transaction when a writer holds
// the lock (both in the plain busy text), else the command's own write or commit (`own_message`).
inline void expect_busy_failure(const std::string& command, Json args, const std::string& own_message) {
    auto answer = call(command, std::move(args));
    EXPECT_FALSE(answer.ok) << command;
    const std::string message = answer.message();
    const bool earlier_step = message.starts_with("Vault index migration failed: ") ||
                              message.find(" seed transaction: ") != std::string::npos;
    const bool at_earlier_step =
        (earlier_step && message.ends_with(": database is locked")) || message == kVaultIndexBusyText;
    EXPECT_TRUE(message == own_message || at_earlier_step) << command << ": " << message;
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
