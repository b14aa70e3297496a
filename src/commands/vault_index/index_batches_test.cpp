#include "commands/vault_index/index_batches.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testing/temp_vault.h"

namespace qs {
namespace {

using qs::testing::TempVault;

// Rows reach the taker one by one in the order of the paths, each with its own outcome, however
// the count falls on the hand-over between threads: single notes, one short of a hand-over, on
// it, one past it, and many; bad notes at the first place, at the last and around hand-overs.
TEST(PreparedRowsInOrder, EveryRowComesInPathOrderWithItsOwnOutcome) {
    const struct {
        std::size_t count;
        std::set<std::size_t> bad;
    } cases[] = {
        {1, {}}, {5, {0, 4}}, {31, {30}}, {32, {0, 31}}, {33, {31, 32}},
        {64, {15, 16, 63}}, {97, {0, 33, 45, 64, 65, 96}}, {300, {1, 127, 128, 255, 256, 299}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        TempVault vault;
        std::vector<std::string> relatives;
        for (std::size_t i = 0; i < c.count; ++i) {
            // Names that do not sort in walk order, in two folders, so order comes from the list.
            std::string relative = (i % 2 ? "b/" : "a/") + std::to_string((i * 37) % 1000) + "-" + std::to_string(i) + ".md";
            vault.write(relative, c.bad.count(i) ? std::string("caf\xE9") : "note " + std::to_string(i));
            relatives.push_back(relative);
        }
        auto root = VaultRoot::resolve(vault.root());
        ASSERT_TRUE(root.ok());
        std::vector<std::size_t> seen;
        Status outcome = prepare_rows_in_order(*root, relatives, [&](std::size_t i, PreparedRow& row) -> Status {
            seen.push_back(i);
            if (c.bad.count(i)) {
                EXPECT_FALSE(row.ok()) << i;
                if (!row.ok()) {
                    EXPECT_EQ(row.error(), "Could not read " + relatives[i] + ": stream did not contain valid UTF-8");
                }
            } else {
                EXPECT_TRUE(row.ok() && row.value()) << i;
                if (row.ok() && row.value()) {
                    EXPECT_EQ(row.value()->id, relatives[i]);
                    EXPECT_EQ(row.value()->body_text, "note " + std::to_string(i));
                }
            }
            return ok_status();
        });
        EXPECT_TRUE(outcome.ok());
        std::vector<std::size_t> expected(c.count);
        for (std::size_t i = 0; i < c.count; ++i) expected[i] = i;
        EXPECT_EQ(seen, expected);
    }
}

// The first failure the taker answers ends the run with that failure, and no later row is
// handed on, wherever it falls among the rows prepared ahead.
TEST(PreparedRowsInOrder, TheTakersFailureStopsTheRunThere) {
    const struct {
        std::size_t count;
        std::size_t failing;
    } cases[] = {{40, 0}, {40, 20}, {40, 31}, {40, 32}, {40, 39}, {500, 250}, {500, 499}};
    TempVault vault;
    std::vector<std::string> relatives;
    for (std::size_t i = 0; i < 500; ++i) {
        relatives.push_back("n" + std::to_string(i) + ".md");
        vault.write(relatives.back(), "note");
    }
    auto root = VaultRoot::resolve(vault.root());
    ASSERT_TRUE(root.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", failing at " + std::to_string(c.failing));
        std::vector<std::string> some(relatives.begin(), relatives.begin() + static_cast<std::ptrdiff_t>(c.count));
        std::size_t taken = 0, last = 0;
        Status outcome = prepare_rows_in_order(*root, some, [&](std::size_t i, PreparedRow&) -> Status {
            ++taken;
            last = i;
            if (i == c.failing) return fail("refused " + std::to_string(i));
            return ok_status();
        });
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), "refused " + std::to_string(c.failing));
        EXPECT_EQ(taken, c.failing + 1);
        EXPECT_EQ(last, c.failing);
    }
}

}  // namespace
}  // namespace qs
