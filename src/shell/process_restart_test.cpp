#include "shell/process_restart.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

TEST(ProcessRestart, SplitsTheKernelsCommandLine) {
    using namespace std::string_literals;
    using V = std::vector<std::string>;
    struct Case {
        std::string raw;
        V args;
    };
    const Case cases[] = {
        {"/usr/bin/quillstack\0"s, V{"/usr/bin/quillstack"}},
        {"./q\0--flag\0two words\0"s, V{"./q", "--flag", "two words"}},
        {"./q\0\0last\0"s, V{"./q", "", "last"}},
        {"no-terminator", V{"no-terminator"}},
        {"", V{}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_command_line(c.raw), c.args);
}

TEST(ProcessRestart, StartsTheReplacedProgramOnceAnUpdateNamedIt) {
    EXPECT_EQ(restart_executable(), "/proc/self/exe");
    note_replaced_program("/opt/quillstack/quillstack");
    EXPECT_EQ(restart_executable(), "/opt/quillstack/quillstack");
    note_replaced_program("");
    EXPECT_EQ(restart_executable(), "/proc/self/exe");
}

}  // namespace
}  // namespace qs
