/*
 * Runs the vault preparation commands by name against temporary folders and compares replies,
 * files on disk and index rows. Table-driven cases cover new, empty, full and existing folders,
 * and tests of the welcome texts check their wording for builds with and without chat. FakeHome
 * redirects the environment so that the default location falls inside the test's folder, and
 * ScriptedPicker stands in for the folder dialog.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "build_settings.h"
#include "commands/vault/tree/vault_assets.h"
#include "testing/vault_call_table.h"
#include "testing/vault_index_rows.h"

namespace qs {
namespace {

using namespace qs::testing;
namespace fs = std::filesystem;

// Points HOME and XDG_CONFIG_HOME into the test's folder for as long as it lives.
class FakeHome {
public:
    // Both old values are saved before either variable is touched. XDG_CONFIG_HOME is removed, so
    // that the lookup falls back to .config below the new HOME, which is where user_dirs() writes.
    explicit FakeHome(const TempVault& v) : m_home(v.path("home")) {
        save("HOME");
        save("XDG_CONFIG_HOME");
        fs::create_directories(m_home / ".config");
        ::setenv("HOME", m_home.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // A variable that was not set before is removed again instead of being left as an empty
    // string, which programs may read differently.
    ~FakeHome() {
        for (const auto& [name, value] : m_saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a command reads it.
    void user_dirs(const std::string& text) const { std::ofstream(m_home / ".config/user-dirs.dirs") << text; }
    const fs::path& path() const { return m_home; }

private:
    // Copies the text, because the pointer from getenv() may not survive the setenv() that
    // follows.
    void save(const char* name) {
        const char* value = std::getenv(name);
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    fs::path m_home;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Checks what a freshly prepared folder must hold; folder is relative to the test's root.
void expect_new_vault_files(const TempVault& v, const std::string& folder) {
    EXPECT_EQ(v.read(folder + "/README.md"), std::string(welcome_note_text()));
    std::string logo = v.read(folder + "/quillstack-logo.webp");
    // A WebP file starts with "RIFF", then four bytes of size, then "WEBP" at offset 8. This
    // catches a wrong picture being compiled in, which the comparison with vault_logo_bytes()
    // alone would not.
    EXPECT_EQ(logo.substr(0, 4), "RIFF");
    EXPECT_EQ(logo.substr(8, 4), "WEBP");
    EXPECT_EQ(logo, std::string(reinterpret_cast<const char*>(vault_logo_bytes().data()), vault_logo_bytes().size()));
    EXPECT_EQ(v.read(folder + "/Quillstack-packs/README.md"), std::string(packs_readme_text()));
    auto rows = index_rows(v.root() + "/" + folder);
    ASSERT_EQ(rows.count("README.md"), 1u);
    // The packs README is on disk too but must not be in the index, hence exactly one row.
    EXPECT_EQ(rows.size(), 1u);
}

// With a null welcome the key is absent, matching how an empty welcomeRelativePath is left out of
// the reply.
Json prepared(const std::string& root, const char* welcome) {
    Json j{{"vaultRoot", root}};
    if (welcome) j["welcomeRelativePath"] = welcome;
    return j;
}

// The first case pads the path with spaces and expects them gone from the reply. The failing cases
// compare the full message, so a change of wording in the commands has to be made here as well.
TEST(VaultPreparation, EmptyAndNewFolders) {
    run_call_table({
        {"missing folder is created with its parents", nullptr, "prepare_empty_vault",
         args({{"vaultRoot", "  $ROOT/a/b  "}}), true, prepared("$ROOT/a/b", "README.md"),
         [](const TempVault& v) { expect_new_vault_files(v, "a/b"); }},
        {"an empty folder", [](const TempVault& v) { v.mkdir("e"); }, "prepare_empty_vault",
         args({{"vaultRoot", "$ROOT/e"}}), true, prepared("$ROOT/e", "README.md"),
         [](const TempVault& v) { expect_new_vault_files(v, "e"); }},
        {"a hidden file makes it not empty", [](const TempVault& v) { v.write("h/.x", ""); }, "prepare_empty_vault",
         args({{"vaultRoot", "$ROOT/h"}}), false,
         "That folder is not empty. Quillstack needs an empty folder for your Markdown library so the file list "
         "matches what is on disk. Use the suggested location, create a new empty folder, or move other files out "
         "first."},
        {"a file", [](const TempVault& v) { v.write("f", ""); }, "prepare_empty_vault",
         args({{"vaultRoot", "$ROOT/f"}}), false, "That path is not a folder."},
        {"cannot be created under a file", [](const TempVault& v) { v.write("f", ""); }, "prepare_empty_vault",
         args({{"vaultRoot", "$ROOT/f/x"}}), false, "Could not create folder: Not a directory (os error 20)"},
        {"packs folder taken by a file keeps what was written",
         [](const TempVault& v) { v.write("p/Quillstack-packs", "file"); }, "prepare_vault",
         args({{"vaultRoot", "$ROOT/p"}}), false, "Could not create memory packs folder: Not a directory (os error 20)",
         [](const TempVault& v) {
             // The welcome note and the logo are written before the packs folder is attempted, so
             // they remain although the command failed.
             EXPECT_EQ(v.read("p/README.md"), std::string(welcome_note_text()));
             EXPECT_TRUE(v.exists("p/quillstack-logo.webp"));
         }},
        {"blank path", nullptr, "prepare_empty_vault", args({{"vaultRoot", " "}}), false, "Folder path is empty."},
        {"prepare_vault with three spaces", nullptr, "prepare_vault", args({{"vaultRoot", "   "}}), false,
         "Folder path is empty."},
        {"prepare_vault uses a folder that holds files", [](const TempVault& v) { v.write("full/README.md", "mine"); },
         "prepare_vault", args({{"vaultRoot", "$ROOT/full"}}), true, prepared("$ROOT/full", "Quillstack-Welcome.md"),
         [](const TempVault& v) {
             EXPECT_EQ(v.read("full/README.md"), "mine");
             auto rows = index_rows(v.root() + "/full");
             // The user's own README.md is the note that gets indexed; the welcome note written
             // beside it is on disk but has no row yet.
             EXPECT_EQ(rows.count("README.md"), 1u);
             EXPECT_EQ(rows.count("Quillstack-Welcome.md"), 0u);
         }},
    });
}

// The welcome note sends the user to places that exist: the folder the packs are installed in,
// and quick capture's key chord (it has no Settings entry).
TEST(VaultPreparation, WelcomeNoteNamesWhatTheProgramHas) {
    // Both wordings are checked whatever this build is, by passing the choice instead of relying
    // on the default.
    for (bool chat : {true, false}) {
        std::string text(welcome_note_text(chat));
        EXPECT_NE(text.find(std::string("Open the **`") + kPacksFolderName + "`** folder"), std::string::npos) << text;
        EXPECT_NE(text.find("press **Ctrl+Shift+Space** anywhere in the app for **Quick Capture**"), std::string::npos)
            << text;
        for (const char* gone : {"AI-starter-context", "Quick Capture** from Settings"})
            EXPECT_EQ(text.find(gone), std::string::npos) << gone;
        EXPECT_NE(text.find("This welcome file is safe to edit or delete."), std::string::npos);
    }
    // Called without an argument, each text must be the one that fits the build setting.
    EXPECT_EQ(welcome_note_text(), welcome_note_text(QS_CHAT_IN_BUILD != 0));
    EXPECT_EQ(packs_readme_text(), packs_readme_text(QS_CHAT_IN_BUILD != 0));
}

// A build that cannot chat has welcome files that send the user nowhere near chat; one that can
// keeps the words that lead there.
TEST(VaultPreparation, WelcomeFilesOfABuildWithoutChatLeadToWhatItHas) {
    for (std::string_view text : {welcome_note_text(false), packs_readme_text(false)}) {
        // The search is case-sensitive and matches inside words, so even "AI" as part of a longer
        // capitalised word would fail.
        for (const char* gone : {"chat", "Chat **", "**Chat**", "AI"})
            EXPECT_EQ(text.find(gone), std::string_view::npos) << gone << " in " << text;
    }
    EXPECT_NE(welcome_note_text(false).find("by meaning"), std::string_view::npos);
    EXPECT_NE(welcome_note_text(true).find("Open **Chat**, attach files from the sidebar"), std::string_view::npos);
    // Exact byte counts pin the chat texts: any edit to their wording, even a single space, needs
    // the numbers here changed too.
    EXPECT_EQ(welcome_note_text(true).size(), 828u);
    EXPECT_EQ(packs_readme_text(true).size(), 220u);
    EXPECT_NE(packs_readme_text(true).find("attach these files when you chat"), std::string_view::npos);
}

// Runs the default preparation three times over one folder. The welcome note goes to README.md,
// then to Quillstack-Welcome.md, then nowhere, and the user's edits survive each run.
TEST(VaultPreparation, DefaultVaultAgainAndAgain) {
    TempVault vault;
    FakeHome home(vault);
    std::string root = (home.path() / "Documents/QuillstackVault").string();
    auto path = call("get_default_vault_path");
    EXPECT_EQ(path.value, root);
    // Asking for the default path must not create anything.
    EXPECT_FALSE(vault.exists("home/Documents"));

    EXPECT_EQ(call("init_default_vault").value, prepared(root, "README.md"));
    vault.write("home/Documents/QuillstackVault/README.md", "edited");
    EXPECT_EQ(call("init_default_vault").value, prepared(root, "Quillstack-Welcome.md"));
    vault.write("home/Documents/QuillstackVault/Quillstack-Welcome.md", "edited too");
    // Unlike the welcome notes, a missing packs README is written again on the next run.
    fs::remove(vault.path("home/Documents/QuillstackVault/Quillstack-packs/README.md"));
    // Both welcome names are taken by now, so the reply carries no welcomeRelativePath.
    EXPECT_EQ(call("init_default_vault").value, prepared(root, nullptr));
    EXPECT_EQ(vault.read("home/Documents/QuillstackVault/README.md"), "edited");
    EXPECT_EQ(vault.read("home/Documents/QuillstackVault/Quillstack-Welcome.md"), "edited too");
    EXPECT_EQ(vault.read("home/Documents/QuillstackVault/Quillstack-packs/README.md"),
              std::string(packs_readme_text()));
}

// Covers an empty settings file, a path below $HOME, an absolute path among other lines, and
// escaped quotes. A value of just "$HOME/" counts as no documents folder being set, so the result
// falls back to Documents.
TEST(VaultPreparation, DocumentsFolderFromUserDirs) {
    const struct {
        const char* user_dirs;
        const char* expected;  // below the fake home, or absolute
    } cases[] = {
        {"", "Documents/QuillstackVault"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "Papers/QuillstackVault"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs/QuillstackVault"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "Documents/QuillstackVault"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "My \"Docs\"/QuillstackVault"},
    };
    for (const auto& c : cases) {
        TempVault vault;
        // Declared after vault, so it is destroyed first and the real environment is back before
        // the folder object goes.
        FakeHome home(vault);
        home.user_dirs(c.user_dirs);
        // An expected value starting with a slash is taken as it stands; the others are joined to
        // the fake home.
        std::string expected = c.expected[0] == '/' ? c.expected : (home.path() / c.expected).string();
        EXPECT_EQ(call("get_default_vault_path").value, expected) << c.user_dirs;
    }
}

TEST(VaultPreparation, ExistingFolders) {
    run_call_table({
        {"a note two folders down",
         [](const TempVault& v) {
             // The upper-case extension must still count as a note, and the one in the dot-folder
             // must stay out of the index, which leaves a single row.
             v.write("lib/x/y/A.MD", "deep");
             v.write("lib/.corvan/old.md", "");
         },
         "prepare_existing_vault", args({{"vaultRoot", " $ROOT/lib "}}), true, "$ROOT/lib",
         [](const TempVault& v) {
             auto rows = index_rows(v.root() + "/lib");
             EXPECT_EQ(rows.size(), 1u);
             EXPECT_EQ(rows.count("x/y/A.MD"), 1u);
             // An existing library gets an index but no welcome note and no packs folder.
             EXPECT_FALSE(v.exists("lib/README.md"));
             EXPECT_FALSE(v.exists("lib/Quillstack-packs"));
         }},
        {"notes only behind a folder link",
         [](const TempVault& v) {
             v.write("elsewhere/n.md", "");
             v.mkdir("lib");
             // The only note is reachable through the link, so finding none shows that the walk
             // does not follow folder links.
             fs::create_directory_symlink(v.path("elsewhere"), v.path("lib/link"));
         },
         "prepare_existing_vault", args({{"vaultRoot", "$ROOT/lib"}}), false,
         "No Markdown files were found in that folder. Choose a library folder that already contains .md files, or "
         "use an empty folder for a fresh library."},
        {"missing", nullptr, "prepare_existing_vault", args({{"vaultRoot", "$ROOT/none"}}), false,
         "That folder does not exist yet. Choose an existing Quillstack library folder, or use the empty-folder "
         "option."},
        {"a file", [](const TempVault& v) { v.write("f.md", ""); }, "prepare_existing_vault",
         args({{"vaultRoot", "$ROOT/f.md"}}), false, "That path is not a folder."},
        {"blank", nullptr, "prepare_existing_vault", args({{"vaultRoot", ""}}), false, "Folder path is empty."},
    });
}

// Answers the folder dialog with a fixed reply and keeps the title it was asked to show.
class ScriptedPicker : public ShellServices {
public:
    explicit ScriptedPicker(std::optional<std::string> answer) : m_answer(std::move(answer)) {}
    std::optional<std::string> pick_folder_blocking(const std::string& title) override {
        m_title = title;
        return m_answer;
    }
    std::string m_title;

private:
    std::optional<std::string> m_answer;
};

TEST(VaultPreparation, PickFolder) {
    // No answer and an empty answer both come back as a successful null; a real path comes back
    // unchanged.
    for (const auto& [answer, expected] : std::vector<std::pair<std::optional<std::string>, Json>>{
             {std::nullopt, nullptr}, {std::string(""), nullptr}, {std::string("/home/u/Notes"), "/home/u/Notes"}}) {
        ScriptedPicker picker(answer);
        // The handle holds only a pointer, so picker has to outlive the call.
        auto reply = call("pick_vault_folder", Json::object(), AppHandle{&picker});
        EXPECT_TRUE(reply.ok);
        EXPECT_EQ(reply.value, expected);
        EXPECT_EQ(picker.m_title, "Choose a folder for your files");
    }
}

}  // namespace
}  // namespace qs
