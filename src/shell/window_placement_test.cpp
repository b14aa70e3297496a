#include "shell/window_placement.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_vault.h"

namespace qs {
namespace {

TEST(WindowPlacement, IsPutBackOnTheScreensPresent) {
    // A 1280x800 screen whose work area loses a 30 px panel at the top, and a 1920x1080 one on
    // its right.
    const ScreenArea left{0, 30, 1280, 770}, right{1280, 0, 1920, 1080};
    const ScreenArea both[] = {left, right};
    struct Case {
        const char* name;
        ScreenArea saved;
        std::span<const ScreenArea> screens;
        ScreenArea placed;
    };
    const Case cases[] = {
        {"inside a screen it stays", {100, 80, 900, 600}, both, {100, 80, 900, 600}},
        {"on the second screen it stays there", {1500, 100, 1000, 700}, both, {1500, 100, 1000, 700}},
        {"across both it goes wholly onto the one it covers most", {1100, 100, 800, 600}, both, {1280, 100, 800, 600}},
        {"under the panel it comes down", {50, 0, 800, 600}, both, {50, 30, 800, 600}},
        {"a screen that is gone: onto the first", {4000, 2000, 800, 600}, both, {480, 200, 800, 600}},
        {"the second screen unplugged", {1500, 100, 1000, 700}, std::span(both, 1), {280, 100, 1000, 700}},
        {"larger than the screen it shrinks to it", {-50, -50, 2500, 1400}, std::span(both, 1), left},
        {"no screens known: as it was", {4000, 2000, 800, 600}, {}, {4000, 2000, 800, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool maximized : {false, true}) {
            auto placed = fit_to_screens({c.saved, maximized}, c.screens);
            EXPECT_EQ(placed.normal, c.placed);
            EXPECT_EQ(placed.maximized, maximized);
        }
    }
}

TEST(WindowPlacement, IsWrittenAndReadBackAndAnUnusableFileIsNone) {
    testing::TempVault dir;
    auto file = window_placement_file(dir.path() / "data");
    EXPECT_FALSE(read_window_placement(file).has_value()) << "no file yet";
    ASSERT_TRUE(write_window_placement(file, {{-20, 40, 1024, 700}, true}).ok());
    auto back = read_window_placement(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->normal, (ScreenArea{-20, 40, 1024, 700}));
    EXPECT_TRUE(back->maximized);

    for (const char* text : {"", "[]", "{\"x\":1}", R"({"x":1,"y":2,"width":0,"height":5,"maximized":false})",
                             R"({"x":1,"y":2,"width":5,"height":5,"maximized":"yes"})",
                             R"({"x":1.5,"y":2,"width":5,"height":5,"maximized":false})",
                             R"({"x":1,"y":2,"width":5000000,"height":5,"maximized":false})"}) {
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_FALSE(read_window_placement(file).has_value()) << text;
    }
}

}  // namespace
}  // namespace qs
