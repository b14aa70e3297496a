/*
 * Checks how a raw command line is split and which file a restart executes. The second test
 * changes the process-wide noted path, so its first expectation needs a process in which none was
 * noted before.
 */
#include "shell/updates/process_restart.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qs {
namespace {

TEST(ProcessRestart, SplitsTheKernelsCommandLine) {
    using namespace std::string_literals;
    using V = std::vector<std::string>;
    struct Case {
        std::string raw;
        V args;
    };
    // The s suffix keeps the embedded NULs; a plain literal would end at the first one.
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

    // The restart really executes the noted file: /bin/true, given this test's own arguments,
    // ends with 0 where a failed restart would end the child with 99.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The fork has its own copy of the noted path, so this change does not reach the parent.
    if (child == 0) {
        note_replaced_program("/bin/true");
        (void)restart_current_program();
        ::_exit(99);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit status can be read only from a child that ended normally, not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qs
