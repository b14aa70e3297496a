/*
 * Checks the whole vault listing: which files and folders appear and in what order, which
 * front-matter facts a note carries, and what the listing does to the search index. Tables of
 * calls set up a vault, run the listing command by name and compare its JSON reply or error text.
 * Separate tests swap a folder for a link in the middle of a listing, follow the index across
 * repeated listings, and put a file where the index folder belongs. The last one compares the
 * threaded reading of several hundred notes with reading them one at a time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/vault/tree/vault_listing.h"
#include "support/unicode_text.h"
#include "testing/temp_vault.h"

#include "testing/vault_call_table.h"
#include "testing/vault_index_rows.h"

namespace qs {
namespace {

using namespace qs::testing;

Json dir(const char* path, const char* name) {
    return Json{{"entryType", "directory"}, {"relativePath", path}, {"name", name}};
}
// Without the front-matter keys: a note that has no facts must omit them, not carry nulls, or the
// comparison fails.
Json note(const char* path, const char* name) {
    return Json{{"entryType", "markdown"}, {"relativePath", path}, {"name", name}};
}
Json note_with(const char* path, const char* name, std::initializer_list<std::pair<const char*, Json>> extra) {
    Json j = note(path, name);
    for (const auto& [k, v] : extra) j[k] = v;
    return j;
}

const Json kRoot = args({{"vaultRoot", "$ROOT"}});

TEST(VaultListing, EntriesAndTheirOrder) {
    run_call_table({
        {"empty vault, no index folder made", nullptr, "list_vault_entries", kRoot, true, Json::array(),
         [](const TempVault& v) { EXPECT_FALSE(v.exists(".corvan")); }},
        {"dot-folders and dot-files are left out at every depth",
         [](const TempVault& v) {
             // "sub" comes into being through the hidden files alone and is still expected in the
             // reply, as a folder with nothing in it.
             for (const char* hidden : {".corvan/x.md", "sub/.corvan/y.md", ".Corvan/z.md", ".git/HEAD.md",
                                        ".obsidian/w.md", "sub/.trash/t.md", ".stfolder/s.md", "sub/.draft.md"})
                 v.write(hidden, "");
             v.mkdir(".empty");
             v.write("a.b/c.md", "");
         },
         "list_vault_entries", kRoot, true,
         Json::array({dir("a.b", "a.b"), note("a.b/c.md", "c.md"), dir("sub", "sub")}),
         [](const TempVault& v) {
             auto rows = index_rows(v.root());
             EXPECT_EQ(rows.size(), 1u);
             EXPECT_EQ(rows.count("a.b/c.md"), 1u);
         }},
        {"byte order of paths",
         [](const TempVault& v) {
             // The order is that of whole path strings, not of a tree: '-' (0x2D) sorts before '/'
             // (0x2F), so "A-old.md" comes between the folder "A" and its note "A/b.md". Capitals
             // sort before small letters, so "Zeta.md" precedes "alpha.md".
             v.write("A/b.md", "");
             v.write("A-old.md", "");
             v.write("Zeta.md", "");
             v.write("alpha.md", "");
         },
         "list_vault_entries", kRoot, true,
         Json::array({dir("A", "A"), note("A-old.md", "A-old.md"), note("A/b.md", "b.md"), note("Zeta.md", "Zeta.md"),
                      note("alpha.md", "alpha.md")})},
        {"which files are notes",
         [](const TempVault& v) {
             // The extension is matched without regard to case, and the last one decides, so
             // "Plan.md.txt" is no note. The file ".md" is left out as a hidden name.
             v.write("Plan.MD", "");
             v.write("a.b.md", "");
             v.write(".md", "");
             v.write("notes.txt", "");
             v.write("Plan.md.txt", "");
             v.write("Plan.markdown", "");
             v.mkdir("empty");
         },
         "list_vault_entries", kRoot, true,
         Json::array({note("Plan.MD", "Plan.MD"), note("a.b.md", "a.b.md"), dir("empty", "empty")})},
        {"folder links are not entered",
         [](const TempVault& v) {
             v.write("real/n.md", "");
             // Neither the link nor a second copy of the note under it may appear, although its
             // target lies inside the vault.
             std::filesystem::create_directory_symlink(v.path("real"), v.path("link"));
         },
         "list_vault_entries", kRoot, true, Json::array({dir("real", "real"), note("real/n.md", "n.md")})},
        {"root is a file", [](const TempVault& v) { v.write("f", ""); }, "list_vault_entries",
         args({{"vaultRoot", "$ROOT/f"}}), false, "That path is not a folder."},
        {"root missing", nullptr, "list_vault_entries", args({{"vaultRoot", "$ROOT/gone"}}), false,
         "That folder is not accessible: No such file or directory (os error 2)"},
    });
}

TEST(VaultListing, FrontMatterFacts) {
    // The first two lines take 13 bytes and the filler 24600, so the 24576 bytes read at most end
    // inside the filler. The closing line is never seen, and the type after the filler must not
    // show.
    const std::string late_block = "---\ntitle: x\n" + std::string(24600, '#') + "\ntype: master\n---\n";
    run_call_table({
        {"type, status and searchable",
         [](const TempVault& v) {
             v.write("m.md", "---\ntype: '  master '\nstatus: current\nsearchable: 'FALSE'\n---\nBody");
             v.write("t.md", "---\nsearchable: true\n---\n");
             // Nothing here yields a fact: 1 is not zero, the type is a number rather than text,
             // and the status is empty once trimmed.
             v.write("o.md", "---\nsearchable: 1\ntype: 3\nstatus: '  '\n---\n");
             // An integer zero excludes the note as false does, and the tag on the type is looked
             // through to the text beneath.
             v.write("z.md", "---\nsearchable: 0\ntype: !t note\n---\n");
             v.write("f.md", "\xEF\xBB\xBF---\r\nsearchable: false\r\n---\r\n");
         },
         "list_vault_entries", kRoot, true,
         Json::array(
             {note_with("f.md", "f.md", {{"markdownSearchable", false}}),
              note_with("m.md", "m.md",
                        {{"markdownDocType", "master"}, {"markdownStatus", "current"}, {"markdownSearchable", false}}),
              note("o.md", "o.md"), note("t.md", "t.md"),
              note_with("z.md", "z.md", {{"markdownDocType", "note"}, {"markdownSearchable", false}})})},
        {"unreadable front matter still lists the note",
         [](const TempVault& v) {
             v.write("d.md", "---\ntype: a\ntype: b\n---\n");
             v.write("n.md", "---\ntype: [\n---\n");
             // The invalid byte becomes U+FFFD before the YAML is read, so the block still parses
             // and the type is that one character.
             v.write("x.md", "---\ntype: \xFF\n---\n");
         },
         "list_vault_entries", kRoot, true,
         Json::array({note("d.md", "d.md"), note("n.md", "n.md"),
                      note_with("x.md", "x.md", {{"markdownDocType", "\xEF\xBF\xBD"}})})},
        {"byte-order marks, and an opening line cut between two reads",
         [](const TempVault& v) {
             std::string marks;
             for (int i = 0; i < 682; ++i) marks += "\xEF\xBB\xBF";  // 2046 bytes: "---\n" straddles a read
             // The first read of 2048 bytes holds the marks and just "--". That is still a
             // possible start of an opening line, so the answer must stay open until the next
             // read; settling on "no block" there would lose the type.
             v.write("cut.md", marks + "---\ntype: cut\n---\n");
             v.write("bom.md", "\xEF\xBB\xBF\xEF\xBB\xBF---\r\ntype: two marks\r\n---\r\n");
             v.write("plain.md", "# Heading\n\n---\ntype: not a block\n---\n" + std::string(5000, 'x'));
             // Half a mark, like the two dashes below, leaves the question open until the file
             // ends, and the note is then listed without facts.
             v.write("half.md", "\xEF\xBB");
             v.write("dashes.md", "--");
         },
         "list_vault_entries", kRoot, true,
         Json::array({note_with("bom.md", "bom.md", {{"markdownDocType", "two marks"}}),
                      note_with("cut.md", "cut.md", {{"markdownDocType", "cut"}}), note("dashes.md", "dashes.md"),
                      note("half.md", "half.md"), note("plain.md", "plain.md")})},
        {"a block closing past the head is not read",
         [late_block](const TempVault& v) { v.write("late.md", late_block); }, "list_vault_entries", kRoot, true,
         Json::array({note("late.md", "late.md")})},
    });
}

// The listing shows nothing of what lies outside the vault: a note that is a link is listed by
// its own name, without the facts of the file it leads to (as the index refuses to read it), and
// a folder swapped for a link while the listing runs is not entered.
TEST(VaultListing, ShowsNothingReachedThroughLinks) {
    TempVault v;
    v.write("outside/secret.md", "---\ntype: secret\nstatus: private\n---\n");
    v.write("outside/private-plans.md", "");
    v.write("vault/inside.md", "---\ntype: inside\n---\n");
    v.write("vault/sub/a.md", "");
    std::filesystem::create_symlink(v.path("outside/secret.md"), v.path("vault/leak.md"));
    // A link that stays inside the vault is not followed either, so this note must not show the
    // type of "inside.md".
    std::filesystem::create_symlink("inside.md", v.path("vault/alias.md"));
    const Json root = args({{"vaultRoot", v.root() + "/vault"}});
    // The hook runs after "sub" was met as a real folder and before it is opened. The swap at that
    // moment makes the open, which refuses links, fail; the entry is then judged by its name, has
    // no "md" extension and is dropped.
    test_seams::listing_folder.set([&](const std::string& relative) {
        if (relative != "sub") return;
        std::filesystem::rename(v.path("vault/sub"), v.path("moved-out"));
        std::filesystem::create_directory_symlink(v.path("outside"), v.path("vault/sub"));
    });
    auto answer = call("list_vault_entries", root);
    // Cleared before the first assertion that can leave the test, since the hook refers to locals
    // and must not run in the second listing.
    test_seams::listing_folder.clear();
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(answer.value, Json::array({note("alias.md", "alias.md"),
                                         note_with("inside.md", "inside.md", {{"markdownDocType", "inside"}}),
                                         note("leak.md", "leak.md")}));
    // Listed again, the link stands where the folder was and is still not entered.
    auto again = call("list_vault_entries", root);
    ASSERT_TRUE(again.ok) << again.text;
    EXPECT_EQ(again.value, answer.value);
}

TEST(VaultListing, RepairsAnEmptyIndex) {
    TempVault vault;
    vault.write("a.md", "A");
    vault.write("sub/b.md", "B");
    ASSERT_TRUE(call("list_vault_entries", args({{"vaultRoot", vault.root()}})).ok);
    auto rows = index_rows(vault.root());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows["sub/b.md"].body_text, "B");

    // With rows present nothing is indexed again but what is new: a stored embedding stays.
    set_embedding(vault.root(), "a.md");
    // The index now has two rows, so this listing takes the catch-up path instead of the full
    // rebuild.
    vault.write("c.md", "C");
    ASSERT_TRUE(call("list_vault_entries", args({{"vaultRoot", vault.root()}})).ok);
    rows = index_rows(vault.root());
    EXPECT_EQ(rows.count("c.md"), 1u);
    EXPECT_TRUE(rows["a.md"].embedding);
}

TEST(VaultListing, IndexRepairFailureIsNotTheListingsFailure) {
    TempVault vault;
    vault.write("a.md", "A");
    // A plain file where the index folder belongs makes opening the index fail. The listing
    // discards that failure, and the file itself is hidden by its leading dot.
    vault.write(".corvan", "not a folder");
    auto answer = call("list_vault_entries", args({{"vaultRoot", vault.root()}}));
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(answer.value, Json::array({note("a.md", "a.md")}));
}

// A vault with a few hundred notes of every kind of head, listed by the threaded reader and
// note by note, must give the same reply to the byte.
TEST(VaultListing, ThreadedHeadsGiveTheOneByOneReply) {
    TempVault vault;
    const std::string heads[] = {
        "no front matter at all\n",
        "---\ntype: note\nstatus: draft\n---\nbody\n",
        "---\ntype: '  idea '\nsearchable: false\n---\n",
        "---\nsearchable: 0\nstatus: ''\n---\n",
        "---\ntype: [not, text]\nsearchable: yes\n---\n",
        "---\n: : broken yaml {\n---\n",
        "---\ntitle: unterminated\n",
        "---\ntype: late\n" + std::string(3000, '#') + "\n---\n",
        "---\nstatus: caf\xe9\xff\n---\n",
        "",
    };
    std::vector<std::string> notes;
    // Folder, depth, extension and head cycle at different lengths, so they mix. For i = 22 the
    // note is "f1/deep2/note-22.MD" with the third head.
    for (int i = 0; i < 400; ++i) {
        std::string folder = "f" + std::to_string(i % 7) + (i % 3 ? "/deep" + std::to_string(i % 5) : "");
        notes.push_back(folder + "/note-" + std::to_string(i) + (i % 11 ? ".md" : ".MD"));
        vault.write(notes.back(), heads[i % std::size(heads)]);
    }
    vault.write("f1/plain.txt", "---\ntype: skipped\n---\n");
    vault.write(".corvan/hidden.md", "---\ntype: index\n---\n");
    // Not valid UTF-8: the reply shows replacement characters, but the note must be opened by its
    // raw bytes, or its type would be missing.
    notes.push_back("f2/na\xefve-\xff.md");
    vault.write(notes.back(), "---\ntype: odd name\n---\n");
    // Without read permission the note is listed with no facts; a process running as root reads it
    // anyway. Both readings meet the same condition, so the comparison holds either way.
    notes.push_back("f3/locked.md");
    vault.write(notes.back(), "---\ntype: locked\n---\n");
    ::chmod(vault.path("f3/locked.md").c_str(), 0);

    auto threaded = list_vault_entries(vault.root());
    ASSERT_TRUE(threaded.ok()) << threaded.error();
    // The reference: the folders as listed, and each note's facts read alone, one call per note,
    // so on one thread.
    std::vector<VaultEntry> reference;
    for (const VaultEntry& entry : *threaded)
        if (entry.entry_type == "directory") reference.push_back(entry);
    for (const std::string& path : notes) {
        auto alone = list_vault_entries_for_paths(vault.root(), {path});
        ASSERT_TRUE(alone.ok()) << alone.error();
        ASSERT_EQ(alone->size(), 1u) << path;
        // This reply names a note by the path it was asked for; the listing's names are text.
        VaultEntry entry = alone->front();
        entry.relative_path = utf8_lossy(entry.relative_path);
        entry.name = utf8_lossy(entry.name);
        reference.push_back(std::move(entry));
    }
    // Sorted after the names became text, because replacing bytes can change the order, and the
    // notes were collected in the order they were made.
    std::sort(reference.begin(), reference.end(),
              [](const VaultEntry& a, const VaultEntry& b) { return a.relative_path < b.relative_path; });
    Json expected = reference;
    EXPECT_EQ(Json(*threaded).dump(), expected.dump());
    auto answer = call("list_vault_entries", args({{"vaultRoot", vault.root()}}));
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(answer.value.dump(), expected.dump());
}

}  // namespace
}  // namespace qs
