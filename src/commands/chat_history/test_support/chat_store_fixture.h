#pragma once
// A private XDG_DATA_HOME per test, calls through the command channel, and plain SQL on the
// resulting file to check what was stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/command_harness.h"

namespace qs::chat::testing {

using Rows = std::vector<std::vector<std::string>>;

class ChatStoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path data_home() const { return m_root / "data"; }
    std::filesystem::path app_dir() const;
    std::filesystem::path db_path() const;

    qs::testing::Answer run(const std::string& name, Json args = Json::object()) const;
    // Runs a command that must succeed and returns its reply.
    Json ok(const std::string& name, Json args = Json::object()) const;
    // Runs a command that must fail and returns its message.
    std::string error(const std::string& name, Json args = Json::object()) const;

    // Every row of a query on the database file, each value as text ("NULL" for NULL).
    Rows rows(const std::string& sql) const;
    std::string value(const std::string& sql) const;
    void exec(const std::string& sql) const;
    // One column of one session's row.
    std::string column(const std::string& session_id, const std::string& name) const;
    // Creates the folder and a database file holding what `sql` makes, before any command runs.
    void write_fixture(const std::string& sql) const;

    // A session made the way the page makes one, with full settings.
    std::string create_session(const std::string& provider = "gateway", const std::string& mode = "general") const;

    std::filesystem::path m_root;

private:
    std::optional<std::string> m_saved_xdg;
};

}  // namespace qs::chat::testing
