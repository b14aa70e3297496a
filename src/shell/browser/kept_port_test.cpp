// The loopback host's port from one start to the next: the same when it is free, another when it
// is taken, and a kept file that holds no port read as none.
#include "shell/browser/kept_port.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace qs::loopback {
namespace {

// One start of the host's server, with an empty asset set.
struct Start {
    Start() {
        context.config = build_app_config();
        context.assets = &assets;
    }
    EmbeddedAssets assets{};
    AppContext context;
    LoopbackShell shell{{}, main_window_permissions(), "0.1.6"};
    MainQueue queue;
    LoopbackServer server{context, shell, queue, std::string(64, 'a')};
};

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(KeptPort, ASecondStartListensOnThePortOfTheFirst) {
    testing::TempDir dir;
    auto file = dir.path() / "data" / "loopback-port";
    std::uint16_t first = 0;
    {
        Start start;
        auto bound = bind_kept_port(start.server, file);
        ASSERT_TRUE(bound);
        start.server.start();
        first = *bound;
        EXPECT_EQ(read_all(file), std::to_string(first) + "\n");
    }
    for (int again = 0; again < 2; ++again) {
        Start start;
        EXPECT_EQ(bind_kept_port(start.server, file), first);
        start.server.start();
    }
}

TEST(KeptPort, ATakenPortGivesAnotherWhichIsKeptInstead) {
    testing::TempDir dir;
    auto file = dir.path() / "loopback-port";
    Start holder;
    auto taken = holder.server.bind(0);
    ASSERT_TRUE(taken);
    holder.server.start();
    { std::ofstream(file) << *taken << "\n"; }
    Start start;
    auto bound = bind_kept_port(start.server, file);
    ASSERT_TRUE(bound);
    start.server.start();
    EXPECT_NE(*bound, *taken);
    EXPECT_EQ(kept_port(file), bound);
}

TEST(KeptPort, AFileWithoutAPortHoldsNone) {
    testing::TempDir dir;
    auto file = dir.path() / "loopback-port";
    EXPECT_EQ(kept_port(file), std::nullopt) << "no file";
    for (const char* text : {"", "0", "65536", "12x", "-5", "port"}) {
        std::ofstream(file) << text;
        EXPECT_EQ(kept_port(file), std::nullopt) << text;
    }
    std::ofstream(file) << "47000\n";
    EXPECT_EQ(kept_port(file), 47000);
}

}  // namespace
}  // namespace qs::loopback
