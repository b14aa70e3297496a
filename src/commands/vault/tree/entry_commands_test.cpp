/*
 * Runs the create, rename, move and delete commands through the call table and checks the disk and
 * the index rows after them. A table row holds a title, an optional setup, the command with its
 * arguments, whether it should succeed, the expected error text and an optional check that sees
 * the same vault as the setup. Setups that need index rows write notes through the write command
 * or rebuild the index, since the checks compare the whole set of row ids. The last two tests
 * cover symbolic links, which the commands must treat as entries apart from what they lead to.
 */
#include <gtest/gtest.h>

#include <set>

#include "testing/vault_call_table.h"
#include "testing/vault_index_rows.h"

namespace qs {
namespace {

using namespace qs::testing;
namespace fs = std::filesystem;

// Writes through the command rather than straight to disk, so the note has its index row before
// the case starts. The assertion inside leaves only this helper when it fails; the test itself
// goes on.
void write_note(const TempVault& v, const std::string& relative, const std::string& content = "text") {
    auto answer = call("write_vault_markdown_file",
                       args({{"vaultRoot", v.root()}, {"relativePath", relative}, {"content", content}}));
    ASSERT_TRUE(answer.ok) << answer.text;
}

// The full set of ids is returned, so a comparison with it catches a stale row left behind as well
// as a missing one.
std::set<std::string> row_ids(const TempVault& v) {
    std::set<std::string> ids;
    for (const auto& [id, row] : index_rows(v.root())) ids.insert(id);
    return ids;
}

// The expected set is captured by value because the check runs after this function has returned.
std::function<void(const TempVault&)> rows_are(std::set<std::string> expected) {
    return [expected](const TempVault& v) { EXPECT_EQ(row_ids(v), expected); };
}

// No vault is at hand when the arguments are built, so the text $ROOT holds the place of its root.
Json sub(const char* parent, const char* name) {
    return args({{"vaultRoot", "$ROOT"}, {"parentRelative", parent}, {"name", name}});
}
// The new name is a single name, not a path: the entry stays in its folder, so Notes/a.md with
// b.md becomes Notes/b.md.
Json ren(const char* path, const char* name) {
    return args({{"vaultRoot", "$ROOT"}, {"relativePath", path}, {"newName", name}});
}
// The destination is the folder to move into, with the empty string for the vault root; the entry
// keeps its own name, so a.md into D becomes D/a.md.
Json mv(const char* from, const char* to) {
    return args({{"vaultRoot", "$ROOT"}, {"fromRelative", from}, {"toParentRelative", to}});
}
Json del(const char* path) { return args({{"vaultRoot", "$ROOT"}, {"relativePath", path}}); }

// The parent text is normalized first, so "/a\b/" with "c" becomes a/b/c and all three folders are
// made. The case with ".." is refused on the text alone, before the root is looked up. Under a
// file the name check finds nothing, and the error comes from creating the folder.
TEST(EntryCommands, CreateSubfolder) {
    run_call_table({
        {"missing parent chain created", nullptr, "create_vault_subfolder", sub("/a\\b/", "c"), true, nullptr,
         [](const TempVault& v) { EXPECT_TRUE(fs::is_directory(v.path("a/b/c"))); }},
        {"parent segment", nullptr, "create_vault_subfolder", sub("a/../b", "c"), false, "Invalid path."},
        {"name taken by a file", [](const TempVault& v) { v.write("x", ""); }, "create_vault_subfolder", sub("", "x"),
         false, "A file or folder with that name already exists."},
        {"root missing", nullptr, "create_vault_subfolder",
         args({{"vaultRoot", "$ROOT/gone"}, {"parentRelative", ""}, {"name", "x"}}), false,
         "That folder is not accessible: No such file or directory (os error 2)"},
        {"under a file", [](const TempVault& v) { v.write("f.txt", ""); }, "create_vault_subfolder", sub("f.txt", "x"),
         false, "Could not create folder: Not a directory (os error 20)"},
        {"through a link leading out",
         [](const TempVault& v) {
             // The vault of this case is the subfolder "vault", so "outside" lies beside it and
             // the link leads beyond the root. The folder "deep" does not exist yet: the command
             // would have to make it through the link, and the check shows that the refusal came
             // before anything was created.
             v.mkdir("outside");
             v.mkdir("vault");
             fs::create_directory_symlink(v.path("outside"), v.path("vault/out"));
         },
         "create_vault_subfolder", args({{"vaultRoot", "$ROOT/vault"}, {"parentRelative", "out/deep"}, {"name", "x"}}),
         false, "Path escapes the chosen folder.", [](const TempVault& v) { EXPECT_FALSE(v.exists("outside/deep")); }},
    });
}

// A new name equal to the old one counts as taken, because the target path then exists. The
// bad-name case needs no note on disk, since the name is validated before the path is looked up.
TEST(EntryCommands, Rename) {
    run_call_table({
        {"note renamed, row moved", [](const TempVault& v) { write_note(v, "Notes/a.md"); }, "rename_vault_entry",
         ren("Notes/a.md", " b.md "), true, nullptr,
         [](const TempVault& v) {
             // The spaces around the new name are dropped: " b.md " ends up as Notes/b.md, on disk
             // and in the row id.
             EXPECT_TRUE(v.exists("Notes/b.md"));
             EXPECT_FALSE(v.exists("Notes/a.md"));
             EXPECT_EQ(row_ids(v), (std::set<std::string>{"Notes/b.md"}));
         }},
        {"name kept", [](const TempVault& v) { write_note(v, "a.md"); }, "rename_vault_entry", ren("a.md", "a.md"),
         false, "A file or folder with that name already exists."},
        {"to a name without .md leaves the index", [](const TempVault& v) { write_note(v, "a.md"); },
         "rename_vault_entry", ren("a.md", "a.txt"), true, nullptr, rows_are({})},
        {"missing", nullptr, "rename_vault_entry", ren("a.md", "b.md"), false, "That item no longer exists."},
        {"bad new name", nullptr, "rename_vault_entry", ren("a.md", "x/y"), false,
         "Use a single folder name without slashes."},
        {"folder with its notes",
         [](const TempVault& v) {
             // AB begins with the same letter as A but is another folder. Matching rows by "A"
             // without the slash would take AB/z.md along; only A/x.md and A/sub/y.md may change,
             // to B/x.md and B/sub/y.md.
             write_note(v, "A/x.md");
             write_note(v, "A/sub/y.md");
             write_note(v, "AB/z.md");
         },
         "rename_vault_entry", ren("A", "B"), true, nullptr, rows_are({"AB/z.md", "B/sub/y.md", "B/x.md"})},
        {"names differing in case are different entries",
         [](const TempVault& v) {
             // This needs a file system that tells upper from lower case. The row match must do so
             // too, or renaming Notes would carry notes/b.md into Archive.
             write_note(v, "Notes/a.md");
             write_note(v, "notes/b.md");
         },
         "rename_vault_entry", ren("Notes", "Archive"), true, nullptr, rows_are({"Archive/a.md", "notes/b.md"})},
    });
}

// The target path is the destination folder plus the entry's own name, and the cases cover what
// that can run into: the same place, a folder inside itself, a taken name, and rows whose paths
// look alike.
TEST(EntryCommands, Move) {
    run_call_table({
        {"note to the root", [](const TempVault& v) { write_note(v, "Notes/a.md"); }, "move_vault_entry",
         mv("Notes/a.md", ""), true, nullptr,
         [](const TempVault& v) {
             EXPECT_TRUE(v.exists("a.md"));
             EXPECT_EQ(row_ids(v), (std::set<std::string>{"a.md"}));
         }},
        {"into its own folder changes nothing",
         [](const TempVault& v) {
             // The embedding serves as a mark on the row. Notes plus a.md gives the source path
             // again, so the command returns before any rename or index step and the mark must
             // still be there.
             write_note(v, "Notes/a.md");
             set_embedding(v.root(), "Notes/a.md");
         },
         "move_vault_entry", mv("Notes/a.md", "Notes"), true, nullptr,
         [](const TempVault& v) { EXPECT_TRUE(index_rows(v.root())["Notes/a.md"].embedding); }},
        {"folder into itself", [](const TempVault& v) { v.mkdir("A/B"); }, "move_vault_entry", mv("A", "A"), false,
         "Cannot move a folder into itself or its subfolders."},
        {"folder into its subfolder", [](const TempVault& v) { v.mkdir("A/B"); }, "move_vault_entry", mv("A", "A/B"),
         false, "Cannot move a folder into itself or its subfolders."},
        {"name taken there",
         [](const TempVault& v) {
             // The two files differ in content so that the check can tell whether D/a.md was
             // overwritten.
             v.write("a.md", "mine");
             v.write("D/a.md", "theirs");
         },
         "move_vault_entry", mv("a.md", "D"), false, "A file or folder with that name already exists there.",
         [](const TempVault& v) { EXPECT_EQ(v.read("D/a.md"), "theirs"); }},
        {"source missing", [](const TempVault& v) { v.mkdir("D"); }, "move_vault_entry", mv("a.md", "D"), false,
         "That item no longer exists."},
        {"a folder reached through a link into its own subfolder",
         [](const TempVault& v) {
             // L is moved as a link, so A only gains a link inside its own subfolder and no folder
             // goes into itself. The refusal for folders must not apply here.
             v.mkdir("A/B");
             std::filesystem::create_directory_symlink(v.path("A"), v.path("L"));
         },
         "move_vault_entry", mv("L", "A/B"), true, nullptr,
         [](const TempVault& v) {
             // symlink_status looks at the entry itself, where a plain status would follow the
             // link and report a folder. A and A/B must still be real folders in their old places.
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(v.path("A/B/L"))));
             EXPECT_FALSE(fs::is_symlink(fs::symlink_status(v.path("A"))));
             EXPECT_TRUE(fs::is_directory(v.path("A/B")));
         }},
        {"literal prefix: _ and % are plain characters",
         [](const TempVault& v) {
             // Only a_b moves. In an SQL LIKE pattern the underscore matches any one character, so
             // a_b would also match axb, and A_B where case is folded; the expected set keeps both
             // rows where they were.
             write_note(v, "a_b/n.md");
             write_note(v, "axb/n.md");
             write_note(v, "A_B/n.md");
             write_note(v, "5%/n.md");
             write_note(v, "50/n.md");
             v.mkdir("archive");
         },
         "move_vault_entry", mv("a_b", "archive"), true, nullptr,
         rows_are({"5%/n.md", "50/n.md", "A_B/n.md", "archive/a_b/n.md", "axb/n.md"})},
        {"a moved folder's dot-folders stay out of the index",
         [](const TempVault& v) {
             // No write command or rebuild runs in this setup, so the row for G/F/a.md has to come
             // from the move. It must pass over the notes in .corvan and .git and also .z.md, a
             // dot-file rather than a folder.
             v.write("F/.corvan/x.md", "x");
             v.write("F/.git/y.md", "y");
             v.write("F/.z.md", "z");
             v.write("F/a.md", "a");
             v.mkdir("G");
         },
         "move_vault_entry", mv("F", "G"), true, nullptr, rows_are({"G/F/a.md"})},
    });
}

// Only an empty folder can be deleted, and a hidden file is enough to make it count as not empty.
// A missing entry is an error, not a silent success.
TEST(EntryCommands, Delete) {
    run_call_table({
        {"note and its row", [](const TempVault& v) { write_note(v, "X.MD"); }, "delete_vault_entry", del("X.MD"), true,
         nullptr,
         [](const TempVault& v) {
             // The .md ending is tested in lower case, so X.MD counts as a note and its row goes
             // with it.
             EXPECT_FALSE(v.exists("X.MD"));
             EXPECT_EQ(row_ids(v), std::set<std::string>{});
         }},
        {"picture leaves the rows",
         [](const TempVault& v) {
             // The picture has no .md ending, so its deletion leaves the index alone and the row
             // of a.md stays.
             write_note(v, "a.md");
             v.write("p.png", "img");
         },
         "delete_vault_entry", del("p.png"), true, nullptr,
         [](const TempVault& v) {
             EXPECT_FALSE(v.exists("p.png"));
             EXPECT_EQ(row_ids(v), (std::set<std::string>{"a.md"}));
         }},
        {"folder with a hidden file", [](const TempVault& v) { v.write("F/.hidden", ""); }, "delete_vault_entry",
         del("F"), false,
         "This folder cannot be deleted because it still contains files or subfolders. Delete or move them first."},
        {"empty folder", [](const TempVault& v) { v.mkdir("F"); }, "delete_vault_entry", del("F"), true, nullptr,
         [](const TempVault& v) { EXPECT_FALSE(v.exists("F")); }},
        {"already gone", nullptr, "delete_vault_entry", del("gone.md"), false, "That file or folder is already gone."},
    });
}

// A link to a note is an entry of its own: each command acts on the link, the note it leads to
// stays where it is with its row, and the rows follow the link.
TEST(EntryCommands, LinksToNotesAreEntriesOfTheirOwn) {
    // The link is made directly on disk, so a rebuild is needed to give it a row. The last
    // assertion pins the starting point: the note and the link each have a row under their own
    // path.
    auto linked = [](const TempVault& v) {
        write_note(v, "Notes/target.md", "T");
        v.mkdir("Archive");
        fs::create_symlink(v.path("Notes/target.md"), v.path("Notes/link.md"));
        ASSERT_TRUE(call("rebuild_vault_search_index", args({{"vaultRoot", v.root()}})).ok);
        ASSERT_EQ(row_ids(v), (std::set<std::string>{"Notes/link.md", "Notes/target.md"}));
    };
    // A command that followed the link would have removed, renamed or moved the note itself; its
    // text and its being a real file rule that out.
    auto target_kept = [](const TempVault& v) {
        EXPECT_EQ(v.read("Notes/target.md"), "T");
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(v.path("Notes/target.md"))));
    };
    // Builds the check for a link that now sits at the given path. The path is captured by copy,
    // as the check outlives this call. Reading "T" through the link shows that it still leads to
    // the note, and the old row must have been replaced, not joined, by one at the new path.
    auto link_at = [target_kept](std::string relative) {
        return [=](const TempVault& v) {
            target_kept(v);
            EXPECT_FALSE(v.exists("Notes/link.md"));
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(v.path(relative))));
            EXPECT_EQ(v.read(relative), "T");
            EXPECT_EQ(row_ids(v), (std::set<std::string>{relative, "Notes/target.md"}));
        };
    };
    // The target text "target.md" is read from the folder the link is in: from Notes it means
    // Notes/target.md, from Archive it means Archive/target.md, which does not exist. After the
    // move the old row is dropped and no new one is added.
    auto relative_link = [](const TempVault& v) {
        write_note(v, "Notes/target.md", "T");
        v.mkdir("Archive");
        fs::create_symlink("target.md", v.path("Notes/link.md"));
        ASSERT_TRUE(call("rebuild_vault_search_index", args({{"vaultRoot", v.root()}})).ok);
    };
    run_call_table({
        {"delete removes the link and its row", linked, "delete_vault_entry", del("Notes/link.md"), true, nullptr,
         [target_kept](const TempVault& v) {
             target_kept(v);
             EXPECT_FALSE(v.exists("Notes/link.md"));
             EXPECT_EQ(row_ids(v), (std::set<std::string>{"Notes/target.md"}));
         }},
        {"rename renames the link", linked, "rename_vault_entry",
         args({{"vaultRoot", "$ROOT"}, {"relativePath", "Notes/link.md"}, {"newName", "renamed.md"}}), true, nullptr,
         link_at("Notes/renamed.md")},
        {"move moves the link", linked, "move_vault_entry", mv("Notes/link.md", "Archive"), true, nullptr,
         link_at("Archive/link.md")},
        {"a relative link moved away dangles and has no row", relative_link, "move_vault_entry",
         mv("Notes/link.md", "Archive"), true, nullptr,
         [target_kept](const TempVault& v) {
             // The link leads nowhere now, so the entry itself is examined; the move must succeed
             // all the same.
             target_kept(v);
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(v.path("Archive/link.md"))));
             EXPECT_EQ(row_ids(v), (std::set<std::string>{"Notes/target.md"}));
         }},
    });
}

// A link to a folder is an entry of its own too: the folder it leads to keeps its name, its
// notes and their rows with their embeddings, and no row ever lives under the link's path.
TEST(EntryCommands, LinksToFoldersAreEntriesOfTheirOwn) {
    // Notes/a.md can also be reached as linkdir/a.md, yet the rebuild must give it one row only.
    // The embedding is set last, as a mark that shows whether a command touched the row. Empty is
    // there because an empty folder is one that a delete following the link could really remove.
    auto linked = [](const TempVault& v) {
        write_note(v, "Notes/a.md", "A");
        v.mkdir("Archive");
        v.mkdir("Empty");
        fs::create_directory_symlink(v.path("Notes"), v.path("linkdir"));
        fs::create_directory_symlink(v.path("Empty"), v.path("emptylink"));
        ASSERT_TRUE(call("rebuild_vault_search_index", args({{"vaultRoot", v.root()}})).ok);
        set_embedding(v.root(), "Notes/a.md");
        ASSERT_EQ(row_ids(v), (std::set<std::string>{"Notes/a.md"}));
    };
    // Run after every case of this test. For Empty, symlink_status reports a directory only if a
    // real folder is there, so a link in its place would fail.
    auto folders_kept = [](const TempVault& v) {
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(v.path("Notes"))));
        EXPECT_EQ(v.read("Notes/a.md"), "A");
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(v.path("Empty"))));
        EXPECT_EQ(row_ids(v), (std::set<std::string>{"Notes/a.md"}));
        EXPECT_TRUE(index_rows(v.root())["Notes/a.md"].embedding);
    };
    // The old entry is tested without following it, so even a dangling leftover would be noticed.
    // Reading a.md through the new path, such as renamed/a.md, shows that the link still leads to
    // Notes.
    auto link_at = [folders_kept](std::string relative) {
        return [=](const TempVault& v) {
            folders_kept(v);
            EXPECT_FALSE(fs::exists(fs::symlink_status(v.path("linkdir"))));
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(v.path(relative))));
            EXPECT_EQ(v.read(relative + "/a.md"), "A");
        };
    };
    // Tests the entry itself, since a check that follows links could not tell a removed link from
    // one that dangles.
    auto gone = [folders_kept](std::string relative) {
        return [=](const TempVault& v) {
            folders_kept(v);
            EXPECT_FALSE(fs::exists(fs::symlink_status(v.path(relative))));
        };
    };
    // Deleting linkdir succeeds although Notes holds a note: the rule that a folder must be empty
    // applies to real folders, not to links to them.
    run_call_table({
        {"rename renames the link", linked, "rename_vault_entry", ren("linkdir", "renamed"), true, nullptr,
         link_at("renamed")},
        {"move moves the link", linked, "move_vault_entry", mv("linkdir", "Archive"), true, nullptr,
         link_at("Archive/linkdir")},
        {"delete removes a link to an empty folder, not the folder", linked, "delete_vault_entry", del("emptylink"),
         true, nullptr, gone("emptylink")},
        {"delete removes a link to a folder with notes", linked, "delete_vault_entry", del("linkdir"), true, nullptr,
         gone("linkdir")},
    });
}

}  // namespace
}  // namespace qs
