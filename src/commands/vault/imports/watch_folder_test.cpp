/*
 * Calls the watch folder listing through the command harness on temporary directories. The tests
 * cover which entries are listed and in what order, the full record of each one, and the folders
 * that are refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/command_harness.h"
#include "testing/temp_vault.h"

namespace qs {
namespace {

using qs::testing::TempVault;

testing::Answer list(const std::string& folder) {
    return testing::call("list_watch_folder_markdown_candidates", {{"watchFolder", folder}});
}

std::vector<std::string> names(const testing::Answer& a) {
    std::vector<std::string> out;
    for (const auto& item : a.value) out.push_back(item["fileName"].get<std::string>());
    return out;
}

TEST(WatchFolder, ListsTopLevelNotesAndPdfsInLowerCaseOrder) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> expected;
    };
    // Order is by text, not by number, so "10.md" precedes "9.md". "É" is lowered to "é" and still
    // sorts after "ab", as its UTF-8 bytes are larger than ASCII. A file named just ".md" has no
    // extension and is left out.
    const Case cases[] = {
        {{"b.md", "A.pdf", "a2.md"}, {"A.pdf", "a2.md", "b.md"}},
        {{"a.md", "_x.md", "9.md", "10.md"}, {"10.md", "9.md", "_x.md", "a.md"}},
        {{"Plan.MD", "Scan.Pdf", "notes.markdown", "notes.txt", ".md", "README"}, {"Plan.MD", "Scan.Pdf"}},
        {{"\xC3\x89lan.md", "ab.md", "\xC3\xA9t\xC3\xA9.pdf"}, {"ab.md", "\xC3\x89lan.md", "\xC3\xA9t\xC3\xA9.pdf"}},
        {{".hidden.md", "sub/inner.md"}, {".hidden.md"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        TempVault dir;
        for (const auto& f : c.files) dir.write(f, "x");
        // A folder with a Markdown name is added to every case and must not be listed.
        dir.mkdir("sub.md");
        auto a = list("  " + dir.root() + " ");
        ASSERT_TRUE(a.ok) << a.message();
        EXPECT_EQ(names(a), c.expected);
    }
}

TEST(WatchFolder, RecordsCarryNameCanonicalPathAndKind) {
    TempVault dir;
    dir.write("Plan.MD", "x");
    dir.write("Scan.Pdf", "x");
    dir.write("target/far.md", "x");
    std::filesystem::create_symlink(dir.path("Plan.MD"), dir.path("alias.md"));
    std::filesystem::create_symlink(dir.path("target"), dir.path("folder-link.md"));
    dir.write(std::string("bad\xFFname.md"), "x");
    // This link leads back to the top folder. Listing through it must still give paths under the
    // real root.
    std::filesystem::create_symlink(dir.path(), dir.path("target/again"));

    auto a = list(dir.root() + "/target/again");
    ASSERT_TRUE(a.ok) << a.message();
    // The name that is not UTF-8 is replaced by "file" and sorted under that, between "alias.md"
    // and "Plan.MD"; its path shows the bad byte as U+FFFD. The link to a folder is absent.
    Json expected = Json::array({
        {{"fileName", "alias.md"}, {"absolutePath", dir.root() + "/alias.md"}, {"kind", "markdown"}},
        {{"fileName", "file"}, {"absolutePath", dir.root() + "/bad\xEF\xBF\xBDname.md"}, {"kind", "markdown"}},
        {{"fileName", "Plan.MD"}, {"absolutePath", dir.root() + "/Plan.MD"}, {"kind", "markdown"}},
        {{"fileName", "Scan.Pdf"}, {"absolutePath", dir.root() + "/Scan.Pdf"}, {"kind", "pdf"}},
    });
    EXPECT_EQ(a.value, expected);
}

TEST(WatchFolder, FolderThatIsNotThereIsRefused) {
    TempVault dir;
    dir.write("file.md", "x");
    for (const std::string& folder : {std::string("   "), dir.root() + "/missing", dir.root() + "/file.md"}) {
        auto a = list(folder);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.message(), "Watch folder is not available.") << folder;
    }
}

}  // namespace
}  // namespace qs
