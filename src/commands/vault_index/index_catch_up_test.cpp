// Notes changed on disk behind the program's back (a sync tool, git, a file manager) are in the
// index after one listing: their rows and a keyword search match what is on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

#include "commands/vault_index/note_indexing.h"
#include "support/safe_files.h"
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
        {"new note",
         [](const TempVault& v) { v.write("deep/er/fresh.md", "a zebra here"); },
         {"a.md", "b.md", "sub/x.md", "deep/er/fresh.md"},
         "zebra",
         {"deep/er/fresh.md"}},
        {"changed body",
         [](const TempVault& v) { v.write("a.md", "---\ntitle: Alpha\n---\nalpha giraffe"); },
         before,
         "giraffe",
         {"a.md"},
         [](const TempVault& v) { EXPECT_EQ(index_rows(v.root())["a.md"].body_text, "Alpha\nalpha giraffe"); }},
        {"changed body of the same size, its time set back",
         [](const TempVault& v) {
             v.write("b.md", "bravo lynx");
             age(v, "b.md");
         },
         before,
         "lynx",
         {"b.md"}},
        {"changed front matter",
         [](const TempVault& v) { v.write("a.md", "---\ntitle: Walrus\ntype: idea\n---\nalpha words"); },
         before,
         "walrus",
         {"a.md"},
         [](const TempVault& v) { EXPECT_EQ(Json::parse(index_rows(v.root())["a.md"].metadata)["type"], "idea"); }},
        {"front matter leaving search",
         [](const TempVault& v) { v.write("a.md", "---\ntitle: Alpha\nsearchable: false\n---\nalpha words"); },
         before,
         "alpha",
         {}},
        {"note deleted", [](const TempVault& v) { fs::remove(v.path("b.md")); }, {"a.md", "sub/x.md"}, "bravo", {}},
        {"note renamed",
         [](const TempVault& v) { fs::rename(v.path("b.md"), v.path("c.md")); },
         {"a.md", "c.md", "sub/x.md"},
         "bravo",
         {"c.md"},
         [](const TempVault& v) { EXPECT_EQ(index_rows(v.root())["c.md"].absolute_path, v.root() + "/c.md"); }},
        {"folder renamed",
         [](const TempVault& v) { fs::rename(v.path("sub"), v.path("moved")); },
         {"a.md", "b.md", "moved/x.md"},
         "xray",
         {"moved/x.md"}},
        {"file made unreadable as text",
         [](const TempVault& v) {
             v.write("a.md", "alpha \xFF\xFE broken");
             ::chmod(v.path("a.md").c_str(), 0);
         },
         {"b.md", "sub/x.md"},
         "alpha",
         {}},
        {"touched but unchanged keeps its embedding",
         [](const TempVault& v) {
             set_embedding(v.root(), "b.md");
             v.write("b.md", "bravo words");
         },
         before,
         "bravo",
         {"b.md"},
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

Answer rebuild(const TempVault& v) { return call("rebuild_vault_search_index", {{"vaultRoot", v.root()}}); }

Answer save(const TempVault& v, const std::string& relative, const std::string& content) {
    return call("write_vault_markdown_file",
                {{"vaultRoot", v.root()}, {"relativePath", relative}, {"content", content}});
}

// Waits for the next second of the clock the file system stamps with, so that rows written
// from now on are stamped later than every file written before.
void wait_for_next_second() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    time_t start = now.tv_sec;
    while (now.tv_sec == start) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    }
}

// The seams around the read of a note being indexed, set for one scope.
struct ReadSeams {
    using Seam = std::function<void(const fs::path&)>;
    ReadSeams(Seam before_open, Seam after_read) {
        test_seams::note_before_open.set(std::move(before_open));
        test_seams::note_after_read.set(std::move(after_read));
    }
    ~ReadSeams() { clear(); }
    static void clear() {
        test_seams::note_before_open.clear();
        test_seams::note_after_read.clear();
    }
};

struct RowText {
    std::string absolute_path, body_text;
    bool operator==(const RowText&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const RowText& row) {
        return out << row.absolute_path << ": " << row.body_text;
    }
};

std::map<std::string, RowText> row_texts(const TempVault& v) {
    std::map<std::string, RowText> out;
    for (const auto& [id, row] : index_rows(v.root())) out[id] = {row.absolute_path, row.body_text};
    return out;
}

// The ways a note of a listed vault is read for the index: by a rebuild, by a listing that finds
// it changed, and by a save.
struct ReadingWay {
    const char* name;
    std::function<Answer(const TempVault&)> run;
};

std::vector<ReadingWay> reading_ways() {
    return {
        {"rebuild", [](const TempVault& v) { return rebuild(v); }},
        {"listing",
         [](const TempVault& v) {
             v.write("a.md", "alpha changed");
             return list(v);
         }},
        {"save", [](const TempVault& v) { return save(v, "a.md", "alpha saved"); }},
    };
}

// A note swapped for a link to a file outside the vault between the check of its path and its
// open: the outside text never reaches a row, whichever way the note is read.
TEST(IndexCatchUp, ANoteSwappedForALinkOutsideIsNeverReadThrough) {
    for (bool component_walk : {false, true}) {
        test_seams::use_component_walk = component_walk;
        for (const ReadingWay& c : reading_ways()) {
            SCOPED_TRACE(std::string(c.name) + (component_walk ? " by components" : ""));
            TempVault v, outside;
            outside.write("secret.md", "outside platypus");
            v.write("a.md", "alpha words");
            v.write("b.md", "bravo words");
            ASSERT_TRUE(list(v).ok);
            bool swapped = false;
            ReadSeams seams(
                [&](const fs::path& path) {
                    if (swapped || path.filename() != "a.md") return;
                    swapped = true;
                    fs::create_symlink(outside.path("secret.md"), v.path("swap"));
                    ASSERT_EQ(::renameat2(AT_FDCWD, v.path("swap").c_str(), AT_FDCWD, v.path("a.md").c_str(),
                                          RENAME_EXCHANGE),
                              0);
                },
                nullptr);
            (void)c.run(v);
            EXPECT_TRUE(swapped);
            for (const auto& [id, row] : index_rows(v.root()))
                EXPECT_EQ(row.body_text.find("platypus"), std::string::npos) << id;
            EXPECT_EQ(found(v, "platypus"), std::set<std::string>{});
        }
    }
    test_seams::use_component_walk = false;
}

// Another program changes a note right after it was read for the index, and the row is
// written in a later second: the next listing still brings the change in.
TEST(IndexCatchUp, AChangeMadeAfterTheReadIsIndexedByTheNextListing) {
    for (const ReadingWay& c : reading_ways()) {
        SCOPED_TRACE(c.name);
        TempVault v;
        v.write("a.md", "alpha words");
        v.write("b.md", "bravo words");
        ASSERT_TRUE(list(v).ok);
        bool appended = false;
        ReadSeams seams(nullptr, [&](const fs::path& path) {
            if (appended || path.filename() != "a.md") return;
            appended = true;
            std::ofstream(path, std::ios::app) << " narwhal";
            wait_for_next_second();
        });
        ASSERT_TRUE(c.run(v).ok);
        ASSERT_TRUE(appended);
        ReadSeams::clear();
        ASSERT_TRUE(list(v).ok);
        EXPECT_EQ(found(v, "narwhal"), std::set<std::string>{"a.md"});
    }
}

// Whatever replaces a note or its folder, a listing leaves the rows a rebuild would.
TEST(IndexCatchUp, AListingLeavesTheRowsARebuildWould) {
    struct Case {
        const char* name;
        std::function<void(const TempVault& v, const TempVault& outside)> replace;
    };
    const Case cases[] = {
        {"note to a link to another note",
         [](const TempVault& v, const TempVault&) {
             fs::remove(v.path("a.md"));
             fs::create_symlink(v.path("b.md"), v.path("a.md"));
         }},
        {"note to a link to a file outside",
         [](const TempVault& v, const TempVault& outside) {
             fs::remove(v.path("a.md"));
             fs::create_symlink(outside.path("far/c.md"), v.path("a.md"));
         }},
        {"folder to a link leading out of the vault",
         [](const TempVault& v, const TempVault& outside) {
             fs::remove_all(v.path("sub"));
             fs::create_directory_symlink(outside.path("far"), v.path("sub"));
         }},
        {"note to a folder",
         [](const TempVault& v, const TempVault&) {
             fs::remove(v.path("a.md"));
             v.mkdir("a.md");
         }},
        {"note to a named pipe",
         [](const TempVault& v, const TempVault&) {
             fs::remove(v.path("a.md"));
             ASSERT_EQ(::mkfifo(v.path("a.md").c_str(), 0600), 0);
         }},
    };
    std::vector<std::unique_ptr<TempVault>> vaults, outsides;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        vaults.push_back(std::make_unique<TempVault>());
        outsides.push_back(std::make_unique<TempVault>());
        vaults[i]->write("a.md", "alpha words");
        vaults[i]->write("b.md", "bravo words");
        vaults[i]->write("sub/c.md", "charlie words");
        outsides[i]->write("far/c.md", "outside words");
    }
    // Rows written in a later second than every file, as when the notes were indexed long ago.
    wait_for_next_second();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const TempVault& v = *vaults[i];
        ASSERT_TRUE(list(v).ok);
        ASSERT_TRUE(list(v).ok);
        ASSERT_EQ(row_ids(v), (std::set<std::string>{"a.md", "b.md", "sub/c.md"}));
        cases[i].replace(v, *outsides[i]);
        ASSERT_TRUE(list(v).ok);
        auto listed = row_texts(v);
        ASSERT_TRUE(rebuild(v).ok);
        EXPECT_EQ(listed, row_texts(v));
    }
}

// Many changes at once go through batches; every one of them lands.
TEST(IndexCatchUp, ABatchOfChangesLandsWhole) {
    TempVault v;
    v.write("keep.md", "keep");
    ASSERT_TRUE(list(v).ok);
    for (int i = 0; i < 1300; ++i)
        v.write("many/n" + std::to_string(i) + ".md", "note number" + std::to_string(i) + " okapi");
    ASSERT_TRUE(list(v).ok);
    EXPECT_EQ(row_ids(v).size(), 1301u);
    EXPECT_EQ(found(v, "number1299"), std::set<std::string>{"many/n1299.md"});
    EXPECT_EQ(found(v, "okapi").size(), 1300u);
    fs::remove_all(v.path("many"));
    ASSERT_TRUE(list(v).ok);
    EXPECT_EQ(row_ids(v), std::set<std::string>{"keep.md"});
}

// Rows of notes behind a folder link (indexed by a rebuild), which the listing does not enter,
// stay; a row inside a dot-folder (written by a save there) goes, as a rebuild would drop it.
TEST(IndexCatchUp, RowsBehindFolderLinksStayAndRowsInDotFoldersGo) {
    TempVault v;
    v.write("real/n.md", "behind a link");
    fs::create_directory_symlink(v.path("real"), v.path("link"));
    ASSERT_TRUE(call("rebuild_vault_search_index", {{"vaultRoot", v.root()}}).ok);
    auto before = row_ids(v);
    ASSERT_TRUE(before.count("real/n.md"));
    for (const char* hidden : {"keep/.git/inner.md", ".obsidian/x.md", "real/.hidden.md"})
        ASSERT_TRUE(call("write_vault_markdown_file",
                         {{"vaultRoot", v.root()}, {"relativePath", hidden}, {"content", "inside a dot-folder"}})
                        .ok);
    ASSERT_EQ(row_ids(v).size(), before.size() + 3);
    ASSERT_TRUE(list(v).ok);
    EXPECT_EQ(row_ids(v), before);
}

}  // namespace
}  // namespace qs
