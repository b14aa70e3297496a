// The vault's own `.corvan` folder holds its index database. No note or entry command may
// reach into it, by name or through a link: each such call is refused and the index, with the
// user's own category in it, is left as it was.
#include <gtest/gtest.h>

#include "commands/vault/notes/note_commands.h"
#include "testing/vault_call_table.h"

namespace qs {
namespace {

using namespace qs::testing;
namespace fs = std::filesystem;

Json rel(const char* path) { return args({{"vaultRoot", "$ROOT"}, {"relativePath", path}}); }
Json write(const char* path) { return args({{"vaultRoot", "$ROOT"}, {"relativePath", path}, {"content", "x"}}); }
Json under(const char* parent, const char* name) {
    return args({{"vaultRoot", "$ROOT"}, {"parentRelative", parent}, {"name", name}});
}
Json ren(const char* path, const char* name) {
    return args({{"vaultRoot", "$ROOT"}, {"relativePath", path}, {"newName", name}});
}
Json mv(const char* from, const char* to) {
    return args({{"vaultRoot", "$ROOT"}, {"fromRelative", from}, {"toParentRelative", to}});
}

// A vault with an index that holds a category of the user's own, a note, a folder, and links
// that lead into the index folder.
void user_vault(const TempVault& v) {
    v.write("notes/a.md", "alpha");
    v.write("sub/.corvan/keep.md", "nested");
    Answer added =
        call("insert_vault_taxonomy_category",
             args({{"vaultRoot", v.root()}, {"label", "Mine"}, {"rolePrompt", nullptr}, {"tagsJson", "[]"}}));
    ASSERT_TRUE(added.ok) << added.text;
    fs::create_symlink(".corvan/index.sqlite", v.path("link.md"));
    fs::create_directory_symlink(".corvan", v.path("inside"));
}

void index_is_intact(const TempVault& v) {
    EXPECT_TRUE(fs::is_regular_file(v.path(".corvan/index.sqlite")));
    Answer listed = call("list_vault_taxonomy", args({{"vaultRoot", v.root()}}));
    ASSERT_TRUE(listed.ok) << listed.text;
    bool found = false;
    for (const auto& category : listed.value) found = found || category.value("label", "") == "Mine";
    EXPECT_TRUE(found) << listed.text;
}

TEST(ProgramFolder, NoNoteOrEntryCommandReachesIt) {
    struct Case {
        const char* what;
        const char* command;
        Json args;
        const char* message;
    } cases[] = {
        {"write the database", "write_vault_markdown_file", write(".corvan/index.sqlite"), "Invalid path."},
        {"write with a leading dot segment", "write_vault_markdown_file", write("./.corvan/index.sqlite"),
         "Invalid path."},
        {"write a new note there", "write_vault_markdown_file", write(".corvan/new.md"), "Invalid path."},
        {"write through a file link", "write_vault_markdown_file", write("link.md"), "Invalid path."},
        {"write through a folder link", "write_vault_markdown_file", write("inside/index.sqlite"), "Invalid path."},
        {"read the database", "read_vault_markdown_file", rel(".corvan/index.sqlite"), "Invalid path."},
        {"create a note there", "create_vault_markdown_file", under(".corvan", "n"), "Invalid parent folder."},
        {"create a note through a link", "create_vault_markdown_file", under("inside", "n"), "Invalid parent folder."},
        {"create a folder there", "create_vault_subfolder", under(".corvan", "f"), "Invalid path."},
        {"create the folder itself", "create_vault_subfolder", under("", ".corvan"), "Invalid path."},
        {"rename the folder", "rename_vault_entry", ren(".corvan", "old"), "Invalid path."},
        {"rename the database", "rename_vault_entry", ren(".corvan/index.sqlite", "x.md"), "Invalid path."},
        {"rename a folder to its name", "rename_vault_entry", ren("notes", ".corvan"), "Invalid path."},
        {"move the folder", "move_vault_entry", mv(".corvan", "notes"), "Invalid path."},
        {"move the database out", "move_vault_entry", mv(".corvan/index.sqlite", "notes"), "Invalid path."},
        {"move a note in", "move_vault_entry", mv("notes/a.md", ".corvan"), "Invalid destination folder."},
        {"move a nested index folder up", "move_vault_entry", mv("sub/.corvan", ""), "Invalid path."},
        {"delete the database", "delete_vault_entry", rel(".corvan/index.sqlite"), "Invalid path."},
        {"delete the database through a link", "delete_vault_entry", rel("inside/index.sqlite"), "Invalid path."},
        {"delete the folder", "delete_vault_entry", rel(".corvan"), "Invalid path."},
        {"set a flag on the database", "set_vault_markdown_searchable",
         args({{"vaultRoot", "$ROOT"}, {"relativePath", ".corvan/index.sqlite"}, {"searchable", false}}),
         "Invalid path."},
        {"classified save into it", "save_classified_vault_markdown",
         args({{"vaultRoot", "$ROOT"},
               {"parentRelative", ".corvan"},
               {"fileStem", "index"},
               {"body", "x"},
               {"frontMatterJson", "{}"}}),
         "Invalid parent folder."},
    };
    for (const auto& c : cases) {
        TempVault vault;
        user_vault(vault);
        Answer answer = call(c.command, with_root(c.args, vault.root()));
        ASSERT_TRUE(answer.handled) << c.what;
        EXPECT_FALSE(answer.ok) << c.what;
        EXPECT_EQ(answer.message(), c.message) << c.what;
        index_is_intact(vault);
    }
}

TEST(ProgramFolder, FoldersOfTheSameNameElsewhereStayOrdinary) {
    run_call_table({
        {"a nested index folder is a folder like any other", user_vault, "write_vault_markdown_file",
         write("sub/.corvan/keep.md"), true, note_stamp("x"), index_is_intact},
        {"a name that only begins the same", user_vault, "write_vault_markdown_file", write(".corvanish/n.md"), true,
         note_stamp("x"), index_is_intact},
    });
}

}  // namespace
}  // namespace qs
