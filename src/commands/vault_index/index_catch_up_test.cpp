// Notes changed on disk behind the program's back (a sync tool, git, a file manager) are in the
// index after one listing: their rows and a keyword search match what is on disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>

#include "testing/command_harness.h"
#include "testing/temp_vault.h"
#include "testing/vault_index_rows.h"

namespace qs {
namespace {

using namespace qs::testing;
namespace fs = std::filesystem;

Answer list(const TempVault& v) { return call("list_vault_entries", {{"vaultRoot", v.root()}}); }

std::set<std::string> found(const TempVault& v, const std::string& word) {
    Answer r = call("search_vault_by_keyword_frequency", {{"vaultRoot", v.root()}, {"query", word}, {"limit", 5000}});
    std::set<std::string> paths;
    EXPECT_TRUE(r.ok) << r.text;
    for (const auto& hit : r.value) paths.insert(hit["relativePath"].get<std::string>());
    return paths;
}

std::set<std::string> row_ids(const TempVault& v) {
    std::set<std::string> ids;
    for (const auto& [id, row] : index_rows(v.root())) ids.insert(id);
    return ids;
}

// Sets a file's modification time back by an hour, as a copy that keeps times would.
void age(const TempVault& v, const std::string& relative) {
    struct stat st {};
    ASSERT_EQ(::stat(v.path(relative).c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[0].tv_sec -= 3600;
    times[1].tv_sec -= 3600;
    ASSERT_EQ(::utimensat(AT_FDCWD, v.path(relative).c_str(), times, 0), 0);
}

TEST(IndexCatchUp, OutsideChangesAreInTheIndexAfterOneListing) {
    struct Case {
        const char* name;
        std::function<void(const TempVault&)> change;
        std::set<std::string> rows;
        const char* word;
        std::set<std::string> hits;
        std::function<void(const TempVault&)> more = nullptr;
    };
    const std::set<std::string> before{"a.md", "b.md", "sub/x.md"};
    const Case cases[] = {
        {"new note", [](const TempVault& v) { v.write("deep/er/fresh.md", "a zebra here"); },
         {"a.md", "b.md", "sub/x.md", "deep/er/fresh.md"}, "zebra", {"deep/er/fresh.md"}},
        {"changed body", [](const TempVault& v) { v.write("a.md", "---\ntitle: Alpha\n---\nalpha giraffe"); }, before,
         "giraffe", {"a.md"},
         [](const TempVault& v) { EXPECT_EQ(index_rows(v.root())["a.md"].body_text, "Alpha\nalpha giraffe"); }},
        {"changed body of the same size, its time set back",
         [](const TempVault& v) {
             v.write("b.md", "bravo lynx");
             age(v, "b.md");
         },
         before, "lynx", {"b.md"}},
        {"changed front matter",
         [](const TempVault& v) { v.write("a.md", "---\ntitle: Walrus\ntype: idea\n---\nalpha words"); }, before,
         "walrus", {"a.md"},
         [](const TempVault& v) {
             EXPECT_EQ(Json::parse(index_rows(v.root())["a.md"].metadata)["type"], "idea");
         }},
        {"front matter leaving search",
         [](const TempVault& v) { v.write("a.md", "---\ntitle: Alpha\nsearchable: false\n---\nalpha words"); },
         before, "alpha", {}},
        {"note deleted", [](const TempVault& v) { fs::remove(v.path("b.md")); }, {"a.md", "sub/x.md"}, "bravo", {}},
        {"note renamed", [](const TempVault& v) { fs::rename(v.path("b.md"), v.path("c.md")); },
         {"a.md", "c.md", "sub/x.md"}, "bravo", {"c.md"},
         [](const TempVault& v) {
             EXPECT_EQ(index_rows(v.root())["c.md"].absolute_path, v.root() + "/c.md");
         }},
        {"folder renamed", [](const TempVault& v) { fs::rename(v.path("sub"), v.path("moved")); },
         {"a.md", "b.md", "moved/x.md"}, "xray", {"moved/x.md"}},
        {"file made unreadable as text",
         [](const TempVault& v) {
             v.write("a.md", "alpha \xFF\xFE broken");
             ::chmod(v.path("a.md").c_str(), 0);
         },
         {"b.md", "sub/x.md"}, "alpha", {}},
        {"touched but unchanged keeps its embedding",
         [](const TempVault& v) {
             set_embedding(v.root(), "b.md");
             v.write("b.md", "bravo words");
         },
         before, "bravo", {"b.md"},
         [](const TempVault& v) { EXPECT_TRUE(index_rows(v.root())["b.md"].embedding); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempVault v;
        v.write("a.md", "---\ntitle: Alpha\n---\nalpha words");
        v.write("b.md", "bravo words");
        v.write("sub/x.md", "xray words");
        // The first listing fills the empty index, the second finds nothing to do.
        ASSERT_TRUE(list(v).ok);
        ASSERT_TRUE(list(v).ok);
        ASSERT_EQ(row_ids(v), before);
        c.change(v);
        Answer listed = list(v);
        ASSERT_TRUE(listed.ok) << listed.text;
        EXPECT_EQ(row_ids(v), c.rows);
        EXPECT_EQ(found(v, c.word), c.hits);
        if (c.more) c.more(v);
        // A second listing changes nothing more.
        auto rows = index_rows(v.root());
        ASSERT_TRUE(list(v).ok);
        EXPECT_EQ(row_ids(v), c.rows);
        for (const auto& [id, row] : index_rows(v.root())) EXPECT_EQ(row.body_text, rows[id].body_text) << id;
    }
}

// Many changes at once go through batches; every one of them lands.
TEST(IndexCatchUp, ABatchOfChangesLandsWhole) {
    TempVault v;
    v.write("keep.md", "keep");
    ASSERT_TRUE(list(v).ok);
    for (int i = 0; i < 1300; ++i) v.write("many/n" + std::to_string(i) + ".md", "note number" + std::to_string(i) + " okapi");
    ASSERT_TRUE(list(v).ok);
    EXPECT_EQ(row_ids(v).size(), 1301u);
    EXPECT_EQ(found(v, "number1299"), std::set<std::string>{"many/n1299.md"});
    EXPECT_EQ(found(v, "okapi").size(), 1300u);
    fs::remove_all(v.path("many"));
    ASSERT_TRUE(list(v).ok);
    EXPECT_EQ(row_ids(v), std::set<std::string>{"keep.md"});
}

// Rows of notes the listing does not enter stay: a note below an index folder (indexed by a
// folder move) or behind a folder link (indexed by a rebuild).
TEST(IndexCatchUp, RowsOfNotesTheListingDoesNotEnterStay) {
    TempVault v;
    v.write("real/n.md", "behind a link");
    v.write("keep/.corvan/inner.md", "inside an index folder");
    fs::create_directory_symlink(v.path("real"), v.path("link"));
    ASSERT_TRUE(call("rebuild_vault_search_index", {{"vaultRoot", v.root()}}).ok);
    ASSERT_TRUE(call("move_vault_entry", {{"vaultRoot", v.root()}, {"fromRelative", "keep"}, {"toParentRelative", "real"}}).ok);
    auto before = row_ids(v);
    ASSERT_TRUE(before.count("real/keep/.corvan/inner.md"));
    ASSERT_TRUE(list(v).ok);
    EXPECT_EQ(row_ids(v), before);
}

}  // namespace
}  // namespace qs
