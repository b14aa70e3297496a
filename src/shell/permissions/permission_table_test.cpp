/*
 * Checks the compiled table of the window "main" on two levels. The PermissionTable tests read it
 * directly for its keys, entry counts, origins and global scopes. The Router tests send calls
 * through a PluginRig and then look at rig.edge to see whether a refused call had an effect.
 * FsScopeRouter adds a temporary folder and picks a path in the save dialog first, because a file
 * write needs that pick besides the grant of the command. A change to the granted commands has to
 * be matched in expected_commands and in the counts asserted here.
 */
#include "shell/permissions/permission_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "commands/command_bodies.h"
#include "lib/command_spec.h"
#include "testing/plugin_harness.h"
#include "testing/temp_dir.h"

namespace qs {
namespace {

// Splits at any whitespace. The lists below are built from adjacent string literals, so each piece
// that is continued has to end in a space, or two command names would merge into one.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The commands the window "main" holds, by component, as the front end and its reviewers expect
// them; the compiled table must hold exactly these keys.
const std::map<std::string, std::string>& expected_commands() {
    static const std::map<std::string, std::string> m = {
        {"app",
         "bundle_type identifier name register_listener remove_listener supports_multiple_windows version "
         "shell_version"},
        {"dialog", "message open save"},
        {"event", "emit emit_to listen unlisten"},
        {"fs",
         "copy_file create exists ftruncate mkdir read_dir read_file read_text_file read_text_file_lines "
         "read_text_file_lines_next remove rename scope-app-index scope-app-recursive truncate write "
         "write_file write_text_file"},
        {"image", "from_bytes from_path new rgba size"},
        {"menu",
         "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at "
         "set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
         "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
        {"opener", "open_url reveal_item_in_dir"},
        {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
        {"process", "exit restart"},
        {"resources", "close"},
        {"tray",
         "get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template set_menu "
         "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible"},
        {"updater", "check download download_and_install install"},
        {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
        {"window",
         "activity_name available_monitors close current_monitor cursor_position destroy "
         "get_all_windows inner_position inner_size internal_toggle_maximize is_always_on_top "
         "is_closable is_decorated is_enabled is_focused is_fullscreen is_maximizable is_maximized "
         "is_minimizable is_minimized is_resizable is_visible maximize minimize monitor_from_point "
         "outer_position outer_size primary_monitor scale_factor scene_identifier start_dragging theme "
         "title toggle_maximize unmaximize"},
        // Ours: the sign-in session's storage.
        {"keyring", "delete get set"},
    };
    return m;
}

// Compares in both directions: a key that is missing and a key that was added both fail, so a
// grant cannot widen unnoticed.
TEST(PermissionTable, HoldsExactlyTheExpectedKeysWithOneEntryEachButIsMaximized) {
    std::set<std::string> expected;
    std::map<std::string, std::size_t> per_component;
    for (const auto& [component, commands] : expected_commands())
        for (const auto& c : words(commands)) {
            // The same form as PermissionKey::key: component "fs" and command "exists" give
            // "plugin:fs|exists".
            expected.insert("plugin:" + component + "|" + c);
            ++per_component[component];
        }
    EXPECT_EQ(per_component["window"], 35u);
    EXPECT_EQ(per_component["fs"], 18u);
    // The three keyring commands are counted apart from the 128 of the other components. A name
    // listed twice would collapse in the set and make this count fall short.
    EXPECT_EQ(expected.size(), 128u + 3u);

    const PermissionTable& table = main_window_permissions();
    std::vector<std::string_view> keys = table.keys();
    // The set hides duplicate keys in the table; the key_count check below would catch them, as it
    // counts the stored keys.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), expected);
    // entries_of searches by halves, so a table out of order would miss keys that it holds.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(table.key_count(), 131u);
    // 130 keys with one entry each, plus the two entries of plugin:window|is_maximized.
    EXPECT_EQ(table.entry_count(), 132u);

    for (std::string_view key : keys) {
        auto entries = table.entries_of(key);
        // Fatal on purpose: a wrong size ends the test here, before twice[0] and twice[1] below
        // could read past the end of a span.
        ASSERT_EQ(entries.size(), key == "plugin:window|is_maximized" ? 2u : 1u) << key;
        for (const PermissionEntry& e : entries) {
            EXPECT_TRUE(e.local) << key;
            ASSERT_EQ(e.windows.size(), 1u) << key;
            EXPECT_EQ(e.windows[0], "main") << key;
            // With no webview patterns, the window label alone decides whether an entry applies.
            EXPECT_TRUE(e.webviews.empty()) << key;
        }
    }
    // is_maximized is granted twice, once through the default sets and once by name. Both entries
    // are kept in this order, and granted_by tells them apart.
    auto twice = table.entries_of("plugin:window|is_maximized");
    EXPECT_EQ(twice[0].granted_by, "core:default > core:window:default > core:window:allow-is-maximized");
    EXPECT_EQ(twice[1].granted_by, "core:window:allow-is-maximized");
    EXPECT_EQ(table.entries_of("plugin:fs|exists")[0].granted_by, "fs:default > fs:read-app-specific-dirs-recursive");
}

TEST(PermissionTable, RefusesWhatTheWindowDoesNotHold) {
    const PermissionTable& table = main_window_permissions();
    // Besides commands that are simply not granted, the list holds near misses of granted keys: no
    // command part, an empty component, a capital letter, a trailing space and an extra "core:"
    // prefix. They fail because keys are compared as exact text, without trimming or folding case.
    for (const char* name : {"plugin:window|set_title",
                             "plugin:window|set_size",
                             "plugin:window|set_position",
                             "plugin:window|set_decorations",
                             "plugin:window|set_shadow",
                             "plugin:window|show",
                             "plugin:window|hide",
                             "plugin:window|unminimize",
                             "plugin:window|center",
                             "plugin:window|create",
                             "plugin:window|set_focus",
                             "plugin:window|start_resize_dragging",
                             "plugin:dialog|confirm",
                             "plugin:dialog|ask",
                             "plugin:fs|open",
                             "plugin:fs|read",
                             "plugin:fs|seek",
                             "plugin:fs|stat",
                             "plugin:fs|watch",
                             "plugin:opener|open_path",
                             "plugin:webview|print",
                             "plugin:window",
                             "plugin:|minimize",
                             "plugin:Window|minimize",
                             "plugin:window|minimize ",
                             "plugin:core:window|minimize",
                             "plugin:keyring|list",
                             "plugin:app|app_show"})
        EXPECT_TRUE(table.applicable(name, CallOrigin{}).empty()) << name;
    EXPECT_EQ(acl_refusal("plugin:window|set_title"), "Command plugin:window|set_title not allowed by ACL");
}

TEST(PermissionTable, AppliesOnlyToTheProgramsOwnPagesInWindowMain) {
    const PermissionTable& table = main_window_permissions();
    struct Case {
        CallOrigin origin;
        bool allowed;
    };
    // The second case passes because the window label matches and no webview pattern is needed.
    // The third has both labels right and fails on local=false alone. "mainx" fails because the
    // pattern "main" has no "*" and so has to match the whole label.
    for (const Case& c :
         {Case{{"main", "main", true}, true}, Case{{"main", "other", true}, true}, Case{{"main", "main", false}, false},
          Case{{"mainx", "main", true}, false}, Case{{"other", "main", true}, false}, Case{{"", "", true}, false}}) {
        auto entries = table.applicable("plugin:window|is_maximized", c.origin);
        EXPECT_EQ(!entries.empty(), c.allowed)
            << c.origin.window << "/" << c.origin.webview << " local=" << c.origin.local;
        if (c.allowed) {
            // Both entries of is_maximized carry the same window pattern, so a matching origin
            // gets the two together.
            EXPECT_EQ(entries.size(), 2u);
        }
    }
}

TEST(PermissionTable, GlobalScopesOfFsAndOpener) {
    const PermissionTable& table = main_window_permissions();
    const GlobalScope* fs = table.global_scope("fs");
    // The next lines dereference the pointer, so a missing scope has to end the test here.
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->allow, Json::array());
    EXPECT_EQ(fs->deny, Json::array());
    const GlobalScope* opener = table.global_scope("opener");
    ASSERT_NE(opener, nullptr);
    EXPECT_EQ(opener->allow,
              Json::parse(R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
    EXPECT_EQ(opener->deny, Json::array());
    // The window component has granted commands but no scope. Null keeps that case apart from fs,
    // whose scope exists with two empty lists.
    EXPECT_EQ(table.global_scope("window"), nullptr);
}

// gtest builds a new fixture for each test, so every Router test starts with its own rig and its
// own scripted answers.
class Router : public ::testing::Test {
protected:
    testing::PluginRig rig;
};

TEST_F(Router, RefusedPluginCallsNeverReachAPlugin) {
    // A bait: if a refused call did open a message dialog, it would use up this answer. The last
    // check of the test finds it still waiting.
    rig.edge.add_answers({ScriptedAnswer{DialogKind::Message, "Ok", {}}});
    for (const char* name : {"plugin:window|set_title", "plugin:dialog|confirm", "plugin:fs|open", "plugin:window|show",
                             "plugin:opener|open_path", "plugin:nothing|at_all"}) {
        // The arguments include a message, a title and a path, so a refusal cannot be put down to
        // one of these being absent.
        auto a = rig.call(name, Json{{"message", "hi"}, {"title", "x"}, {"path", "/tmp/x"}});
        EXPECT_FALSE(a.ok) << name;
        EXPECT_EQ(a.message(), "Command " + std::string(name) + " not allowed by ACL");
    }
    // The same command is granted to local pages, so the origin is the only reason for this
    // refusal.
    auto remote = rig.call("plugin:window|minimize", Json::object(), CallOrigin{"main", "main", false});
    EXPECT_EQ(remote.message(), "Command plugin:window|minimize not allowed by ACL");
    EXPECT_FALSE(rig.edge.minimized());
    EXPECT_TRUE(rig.edge.dialogs_asked().empty());
    EXPECT_EQ(rig.edge.answers_left(), 1u);
}

TEST_F(Router, ProgramCommandsAreNeverChecked) {
    // Each of the program's own commands reaches the command handler, which answers every one of
    // them (with a decoding message, its result or "not available in this build") but never with
    // the permission refusal.
    std::size_t seen = 0;
    for (const CommandSpec& spec : command_specs()) {
        // Any outcome of the command itself will do here, success or error. Only the two routing
        // texts, the permission refusal and "not found", fail the test.
        auto a = rig.call(std::string(spec.name), Json{{"__never", true}});
        EXPECT_TRUE(a.handled) << spec.name;
        EXPECT_EQ(a.message().find("not allowed by ACL"), std::string::npos) << spec.name;
        EXPECT_EQ(a.message().find("not found"), std::string::npos) << spec.name;
        ++seen;
    }
    // Ties the specs walked above to the command bodies: an addition to one list without the other
    // makes the counts differ.
    EXPECT_EQ(seen, command_bodies().size());
    EXPECT_EQ(rig.call("no_such_command").message(), "Command no_such_command not found");
    // The "plugin:" prefix is case-sensitive. With a capital P the name is treated as a program
    // command, so the answer is "not found" and not the permission refusal.
    EXPECT_EQ(rig.call("Plugin:window|minimize").message(), "Command Plugin:window|minimize not found");
}

// `opened` is the text expected to reach the system, which can differ from `url` because spaces
// around it are dropped and the scheme is put in lower case.
struct UrlCase {
    const char* url;
    const char* opened;  // null: refused
};

TEST_F(Router, OpenerScopeAllowsWebMailAndTelephoneOnly) {
    const UrlCase cases[] = {
        {"https://example.com/a?b=1", "https://example.com/a?b=1"},
        {"http://example.com", "http://example.com"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"tel:+4912345", "tel:+4912345"},
        {"  HTTPS://Example.com/Path ", "https://Example.com/Path"},
        {"MailTo:x@y.z", "mailto:x@y.z"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://example.com", nullptr},
        {"httpx://example.com", nullptr},
        {"https:example.com", nullptr},
        {"/home/user/note.md", nullptr},
        {"https", nullptr},
        {"", nullptr},
        {"https://exa\nmple.com", nullptr},
        {"data:text/html,hi", nullptr},
    };
    std::vector<std::string> expected_opened;
    for (const UrlCase& c : cases) {
        auto a = rig.call("plugin:opener|open_url", Json{{"url", c.url}});
        if (c.opened) {
            EXPECT_TRUE(a.ok) << c.url << ": " << a.message();
            EXPECT_EQ(a.value, nullptr);
            expected_opened.push_back(c.opened);
        } else {
            EXPECT_FALSE(a.ok) << c.url;
            // The refusal quotes the URL as the page sent it, line break included.
            EXPECT_EQ(a.message(), std::string("Not allowed to open url ") + c.url);
        }
    }
    // Compares the whole list in order, so a refused URL that was opened after all would show up
    // here too.
    EXPECT_EQ(rig.edge.opened_urls(), expected_opened);
    // The URL alone would be allowed; naming a program in "with" is what gets the call refused.
    // The unchanged count shows that nothing was opened.
    auto with = rig.call("plugin:opener|open_url", Json{{"url", "https://x.org"}, {"with", "firefox"}});
    EXPECT_FALSE(with.ok);
    EXPECT_EQ(rig.edge.opened_urls().size(), expected_opened.size());
}

class FsScopeRouter : public Router {
protected:
    // Writes the two bytes "AB", so a failure depends on the path and not on the data.
    testing::Answer write(const std::string& path) {
        return rig.call("plugin:fs|write_file", Json{{"path", path}, {"data", Json::array({65, 66})}});
    }

    // Members are initialised in the order of declaration: `temp` has to stay above `dir`, which
    // takes its path.
    testing::TempDir temp{"qs-fs-scope"};
    std::string dir = temp.str();
};

TEST_F(FsScopeRouter, OnlyPathsTheSaveDialogAnsweredThisRunAreWritable) {
    std::string picked = dir + "/export.pdf";
    std::string refusal_lead = "Not allowed to write to ";
    // Before any pick nothing is writable, the picked path included.
    EXPECT_EQ(write(picked).message().rfind(refusal_lead, 0), 0u);

    // Answers are used in the order they were added: the first save call is cancelled, the second
    // returns the picked path.
    rig.edge.add_answers({ScriptedAnswer{DialogKind::Save, {}, std::nullopt},
                          ScriptedAnswer{DialogKind::Save, {}, std::vector<std::string>{picked}}});
    EXPECT_EQ(rig.call("plugin:dialog|save").value, nullptr);  // cancelled: adds nothing
    EXPECT_EQ(write(picked).message().rfind(refusal_lead, 0), 0u);
    EXPECT_EQ(rig.call("plugin:dialog|save").value, picked);

    struct Case {
        std::string path;
        bool allowed;
    };
    // The scope compares text and does not resolve paths. "/./export.pdf" and "/sub/../export.pdf"
    // name the picked file in another spelling and are still refused, as are the folder itself and
    // the bare file name.
    for (const Case& c : {Case{picked, true}, Case{dir + "/export.pdf.bak", false}, Case{dir + "/other.pdf", false},
                          Case{dir + "/./export.pdf", false}, Case{dir, false}, Case{"export.pdf", false},
                          Case{dir + "/sub/../export.pdf", false}}) {
        auto a = write(c.path);
        EXPECT_EQ(a.ok, c.allowed) << c.path << ": " << a.message();
        if (!c.allowed) {
            // The message repeats the path as it was asked for, not a cleaned-up form of it.
            EXPECT_EQ(a.message().rfind(refusal_lead + c.path, 0), 0u) << a.message();
        }
    }
    // Looks at the disk as well, so a write that reports a refusal but still creates the file
    // would fail.
    EXPECT_FALSE(std::filesystem::exists(dir + "/other.pdf"));
    EXPECT_TRUE(std::filesystem::exists(picked));
}

}  // namespace
}  // namespace qs
