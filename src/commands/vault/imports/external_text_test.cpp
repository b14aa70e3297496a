/*
 * Runs the two read commands through the command harness on files in a temporary vault, and
 * compares each whole answer with the expected text or refusal. The fixture writes the files
 * first; the table in the test then pairs a command and a path with an outcome.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/command_harness.h"
#include "testing/temp_vault.h"

namespace qs {
namespace {

using qs::testing::TempVault;

// Spelled out rather than built from the limit constants, so a change to the number or the wording
// shows up here.
const std::string kTooLarge =
    "This file is larger than the 2 MB import limit. Split it into smaller notes or paste sections into a new note.";

class ExternalText : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("Notes.MD", "# Notes\r\nline\n");
        dir.write("bom.md", "\xEF\xBB\xBFtext after a mark");
        dir.write("empty.md", "");
        // The file has 500,014 bytes, but the 13 of front matter and the line break after them are
        // not counted, so the body sits exactly on the limit.
        dir.write("limit.md", "---\na: 1\n---\n\n" + std::string(500'000, 'a'));
        // One character too long for a note, yet far below the size limit, so the length check has
        // to refuse it.
        dir.write("long.txt", std::string(500'001, 'a'));
        // One byte over 2,097,152; the size refusal comes before the length one.
        dir.write("over.md", std::string(2'097'153, 'a'));
        // E9 opens a three-byte UTF-8 sequence that never follows.
        dir.write("latin1.txt", "caf\xE9");
        dir.write("plain.txt", "  plain words  \n");
        dir.write("notes.markdown", "x");
        // Its name passes for Markdown, so only the file type can refuse it.
        dir.mkdir("folder.md");
        std::filesystem::create_symlink(dir.path("plain.txt"), dir.path("link.md"));
    }
    testing::Answer read(const char* command, const std::string& path) {
        return testing::call(command, {{"absolutePath", path}});
    }
    TempVault dir;
};

TEST_F(ExternalText, ReadsAndRefusals) {
    struct Case {
        const char* command;
        std::string path;
        bool ok;
        std::string expected;
    };
    const char* md = "read_external_markdown_utf8";
    const char* txt = "read_external_plain_text_utf8";
    const Case cases[] = {
        {md, " " + dir.path("Notes.MD").string() + "\t", true, "# Notes\r\nline\n"},
        {md, dir.path("bom.md").string(), true, "\xEF\xBB\xBFtext after a mark"},
        {md, dir.path("empty.md").string(), true, ""},
        {md, dir.path("limit.md").string(), true, "---\na: 1\n---\n\n" + std::string(500'000, 'a')},
        {txt, dir.path("long.txt").string(), false,
         "This file exceeds the 500,000 character limit of a note. Split it into multiple notes before you import it."},
        {md, dir.path("over.md").string(), false, kTooLarge},
        {md, "   ", false, "Path is empty."},
        {md, dir.path("missing.md").string(), false, "Could not open file: No such file or directory (os error 2)"},
        {md, dir.path("folder.md").string(), false, "Not a file."},
        {md, dir.path("notes.markdown").string(), false, "Not a Markdown (.md) file."},
        // A link is judged by the file it leads to.
        {md, dir.path("link.md").string(), false, "Not a Markdown (.md) file."},
        {txt, dir.path("plain.txt").string(), true, "  plain words  \n"},
        {txt, dir.path("Notes.MD").string(), false, "Not a plain text (.txt) file."},
        {txt, dir.path("latin1.txt").string(), false,
         "Could not read file as UTF-8 text: stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        // Names the failing row, since all rows share the same two expectations.
        SCOPED_TRACE(std::string(c.command) + " " + c.path);
        auto a = read(c.command, c.path);
        EXPECT_EQ(a.ok, c.ok);
        EXPECT_EQ(a.message(), c.expected);
    }
}

}  // namespace
}  // namespace qs
