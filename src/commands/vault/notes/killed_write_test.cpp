// A copy of the program killed at any moment of a large note write leaves the old note or the
// new one, whole, and nothing else in the folder: no hidden temporary file stays behind.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>

#include "testing/child_processes.h"
#include "testing/command_harness.h"
#include "testing/temp_vault.h"

namespace qs {
namespace {

using namespace qs::testing;
namespace fs = std::filesystem;

std::set<std::string> entries_of(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(KilledWrite, LeavesTheOldNoteOrTheNewOneAndNothingElse) {
    const std::string old_text = "---\ntitle: Old\n---\nold body\n";
    const std::string new_text = "---\ntitle: New\n---\n" + std::string(std::size_t{12} << 20, 'n');
    auto write_new = [&](const TempVault& vault) {
        return call("write_vault_markdown_file",
                    {{"vaultRoot", vault.root()}, {"relativePath", "notes/big.md"}, {"content", new_text}});
    };
    auto prepared = [&](const TempVault& vault) {
        Answer first = call("write_vault_markdown_file",
                            {{"vaultRoot", vault.root()}, {"relativePath", "notes/big.md"}, {"content", old_text}});
        ASSERT_TRUE(first.ok) << first.text;
    };

    // How long one write takes here, so that the kills fall inside it.
    std::chrono::microseconds span{};
    {
        TempVault vault;
        prepared(vault);
        auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(write_new(vault).ok);
        span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    }
    std::mt19937 random(6);
    std::uniform_int_distribution<long> at(0, span.count());
    for (int attempt = 0; attempt < 10; ++attempt) {
        TempVault vault;
        prepared(vault);
        auto delay = std::chrono::microseconds(at(random));
        bool killed = kill_child_after(delay, [&] { (void)write_new(vault); });
        EXPECT_EQ(entries_of(vault.path("notes")), std::set<std::string>{"big.md"})
            << "killed " << killed << " after " << delay.count() << " us";
        std::string text = vault.read("notes/big.md");
        EXPECT_TRUE(text == old_text || text == new_text) << "a torn note of " << text.size() << " bytes";
    }
}

}  // namespace
}  // namespace qs
