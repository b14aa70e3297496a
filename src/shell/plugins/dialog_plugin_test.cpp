/*
 * Runs the dialog commands, and the file write that follows a save, through a PluginRig whose
 * dialogs are answered from a script. A test queues ScriptedAnswer values first, then calls the
 * command, then compares the reply with what dialogs_asked() recorded. Answers are used up in
 * order, so the queue has to line up with the calls. The SaveThenWrite tests go on to the real
 * disk in a temporary folder, since the picked path is what makes the write possible.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "shell/shell_plugins.h"
#include "testing/plugin_harness.h"
#include "testing/temp_dir.h"

namespace qs {
namespace {

using testing::PluginRig;

// An empty label stands for a dialog that was closed without pressing a button.
ScriptedAnswer press(std::optional<std::string> label) { return ScriptedAnswer{DialogKind::Message, label, {}}; }

TEST(DialogMessage, AnswersThePressedLabelAndNeverYesWhenClosed) {
    struct Case {
        const char* buttons;  // null: no button set given
        std::optional<std::string> pressed;
        const char* answer;
    };
    // The closed cases all expect the last label of the set: "No", "Cancel", or "Ok" where it is
    // the only button. With no button set given, the dialog behaves like "Ok".
    const Case cases[] = {
        {"YesNo", "Yes", "Yes"},
        {"YesNo", "No", "No"},
        {"YesNo", std::nullopt, "No"},
        {"OkCancel", "Ok", "Ok"},
        {"OkCancel", "Cancel", "Cancel"},
        {"OkCancel", std::nullopt, "Cancel"},
        {"Ok", "Ok", "Ok"},
        {"Ok", std::nullopt, "Ok"},
        {nullptr, "Ok", "Ok"},
    };
    for (const Case& c : cases) {
        // A new rig for each case keeps dialogs_asked() at one entry and lets no answer left over
        // reach the next case.
        PluginRig rig;
        rig.edge.add_answers({press(c.pressed)});
        Json args{{"message", "Quit Quillstack?"}, {"title", "Exit application"}, {"kind", "warning"}};
        // For the null case the key is left out altogether, which is not the same test as sending
        // a JSON null.
        if (c.buttons) args["buttons"] = c.buttons;
        auto a = rig.call("plugin:dialog|message", args);
        ASSERT_TRUE(a.ok) << a.message();
        EXPECT_EQ(a.value, c.answer) << (c.buttons ? c.buttons : "(none)");
        auto asked = rig.edge.dialogs_asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].shown["message"], "Quit Quillstack?");
        EXPECT_EQ(asked[0].shown["title"], "Exit application");
        EXPECT_EQ(asked[0].shown["kind"], "warning");
    }
}

TEST(DialogMessage, CustomButtonsAnswerTheirLabelAndAClosedDialogTheLast) {
    struct Case {
        std::optional<std::string> pressed;
        const char* answer;
    };
    // The closed dialog answers "Cancel" because it is the last label given, not because of its
    // wording.
    const Case cases[] = {{"Import", "Import"}, {"Cancel", "Cancel"}, {std::nullopt, "Cancel"}};
    for (const Case& c : cases) {
        PluginRig rig;
        rig.edge.add_answers({press(c.pressed)});
        auto a = rig.call("plugin:dialog|message", Json{{"message", "Import 2 Markdown file(s)?"},
                                                        {"title", "Bulk Markdown import"},
                                                        {"buttons", {{"custom", {"Import", "Cancel"}}}}});
        ASSERT_TRUE(a.ok) << a.message();
        EXPECT_EQ(a.value, c.answer);
        auto asked = rig.edge.dialogs_asked();
        ASSERT_EQ(asked.size(), 1u);
        // The labels reach the dialog in the order the page gave them, on which the answer for a
        // closed dialog depends.
        EXPECT_EQ(asked[0].shown["buttons"], Json::array({"Import", "Cancel"}));
    }
    PluginRig rig;
    // "Ok" belongs to the standard set, not to this one. The scripted edge reports it as an error,
    // so a mistake in a script does not pass as a press of the last button.
    rig.edge.add_answers({press("Ok")});
    auto a = rig.call("plugin:dialog|message", Json{{"message", "x"}, {"buttons", {{"custom", {"Import", "Cancel"}}}}});
    EXPECT_EQ(a.message(), "The scripted answer \"Ok\" is not a button of this dialog (Import, Cancel).");
}

TEST(DialogMessage, RefusesBadArgumentsBeforeAskingAnything) {
    struct Case {
        Json args;
        const char* message;
    };
    // Each case breaks one rule. The lists of none and of five labels lie just outside the allowed
    // one to four, " " is a blank label, and the last case has a valid list spoiled by an extra
    // field.
    const Case cases[] = {
        {Json::object(), "invalid args `message` for command `message`: command message missing required key message"},
        {Json{{"message", 5}},
         "invalid args `message` for command `message`: invalid type: integer `5`, expected a string"},
        {Json{{"message", "x"}, {"kind", "fatal"}},
         "invalid args `kind` for command `message`: unknown variant `fatal`, expected one of `info`, `warning`, `error`"},
        {Json{{"message", "x"}, {"buttons", "YesNoCancel"}},
         "invalid args `buttons` for command `message`: invalid value: string \"YesNoCancel\", expected one of `Ok`, "
         "`OkCancel`, `YesNo`"},
        {Json{{"message", "x"}, {"buttons", {{"custom", Json::array()}}}},
         "invalid args `buttons` for command `message`: custom: expected one to four button labels"},
        {Json{{"message", "x"}, {"buttons", {{"custom", {"a", "b", "c", "d", "e"}}}}},
         "invalid args `buttons` for command `message`: custom: expected one to four button labels"},
        {Json{{"message", "x"}, {"buttons", {{"custom", {"Go", " "}}}}},
         "invalid args `buttons` for command `message`: custom: a button label is empty"},
        {Json{{"message", "x"}, {"buttons", {{"custom", {"Go", "Go"}}}}},
         "invalid args `buttons` for command `message`: custom: the label `Go` is given twice"},
        {Json{{"message", "x"}, {"buttons", {{"custom", {"Go"}}, {"extra", 1}}}},
         "invalid args `buttons` for command `message`: invalid value: map, expected one of `Ok`, `OkCancel`, "
         "`YesNo` or {\"custom\": [labels]}"},
    };
    for (const Case& c : cases) {
        PluginRig rig;
        auto a = rig.call("plugin:dialog|message", c.args);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.message(), c.message);
        // Arguments are decoded before the dialog is shown, so a bad call leaves no question on
        // the screen.
        EXPECT_TRUE(rig.edge.dialogs_asked().empty());
    }
}

TEST(DialogScript, EachAnswerIsCheckedAgainstTheDialogAskedFor) {
    PluginRig rig;
    // An answer is used up even when it does not fit. The message call takes the save answer, the
    // next takes "Yes", which is no button of OkCancel, and the open call finds the queue empty.
    rig.edge.add_answers({ScriptedAnswer{DialogKind::Save, {}, std::vector<std::string>{"/tmp/a.pdf"}}, press("Yes")});
    auto wrong = rig.call("plugin:dialog|message", Json{{"message", "x"}, {"buttons", "YesNo"}});
    EXPECT_EQ(wrong.message(), "The scripted dialog answer is for a save dialog, but a message dialog was asked for.");
    auto not_a_button = rig.call("plugin:dialog|message", Json{{"message", "x"}, {"buttons", "OkCancel"}});
    EXPECT_EQ(not_a_button.message(), "The scripted answer \"Yes\" is not a button of this dialog (Ok, Cancel).");
    auto none_left = rig.call("plugin:dialog|open");
    EXPECT_EQ(none_left.message(), "No scripted dialog answer is left for a open dialog.");
    // One fault for each of the three calls above, so a test can find script mistakes even if it
    // ignores the replies.
    EXPECT_EQ(rig.edge.script_faults().size(), 3u);
    // A failed save answer must not have made the path writable.
    auto write = rig.call("plugin:fs|write_file", Json{{"path", "/tmp/a.pdf"}, {"data", Json::array()}});
    EXPECT_FALSE(write.ok);
}

TEST(DialogScript, ParsesTheJsonFormTheLoopbackHostIsGiven) {
    // Covers the long form of each kind and the short form for folders, where a bare string is the
    // chosen path and a bare null is a cancelled choice.
    auto script = parse_dialog_script(Json::parse(R"([
        {"dialog": "message", "button": "Yes"}, {"dialog": "message", "button": null},
        {"dialog": "open", "paths": ["/a", "/b"]}, {"dialog": "save", "path": null}, {"dialog": "save", "path": "/c"},
        "/vault", null, {"dialog": "folder", "path": "/v2"}])"));
    ASSERT_TRUE(script.ok()) << script.error();
    // Fatal, since the lines below index up to element 7.
    ASSERT_EQ(script->size(), 8u);
    EXPECT_EQ((*script)[0].button, "Yes");
    EXPECT_EQ((*script)[1].button, std::nullopt);
    EXPECT_EQ((*script)[2].paths, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ((*script)[3].paths, std::nullopt);
    EXPECT_EQ((*script)[4].kind, DialogKind::Save);
    EXPECT_EQ((*script)[4].paths, std::vector<std::string>{"/c"});
    for (std::size_t i : {5u, 6u, 7u}) EXPECT_EQ((*script)[i].kind, DialogKind::Folder);
    EXPECT_EQ((*script)[6].paths, std::nullopt);

    // The folder answers serve the program's own folder chooser, in the same queue.
    ScriptedEdge edge;
    // Skips the first five answers, leaving "/vault", a cancel and "/v2" for the folder chooser,
    // followed by a message answer that does not fit it.
    edge.add_answers(std::vector<ScriptedAnswer>(script->begin() + 5, script->end()));
    edge.add_answers({ScriptedAnswer{DialogKind::Message, "Ok", {}}});
    ShellServices& services = edge;
    EXPECT_EQ(services.pick_folder_blocking("Choose"), "/vault");
    EXPECT_EQ(services.pick_folder_blocking("Choose"), std::nullopt);
    EXPECT_EQ(services.pick_folder_blocking("Choose"), "/v2");
    // The returned optional has no room for an error, so a mismatch looks like a cancelled choice
    // to the caller. Only script_faults() tells the two apart.
    EXPECT_EQ(services.pick_folder_blocking("Choose"), std::nullopt);  // a message answer is next
    // Exactly one fault: the null folder answer in the middle is a valid cancel and is not
    // counted.
    ASSERT_EQ(edge.script_faults().size(), 1u);
    EXPECT_EQ(edge.script_faults()[0],
              "The scripted dialog answer is for a message dialog, but a folder dialog was asked for.");
    EXPECT_EQ(edge.dialogs_asked()[0].shown["title"], "Choose");
    // In turn: a single object instead of a list, an unknown dialog kind, an entry without a kind,
    // and "paths" given as one string.
    for (const char* bad : {R"({"dialog": "message"})", R"([{"dialog": "confirm"}])", R"([{"button": "Yes"}])",
                            R"([{"dialog": "open", "paths": "/a"}])"})
        EXPECT_FALSE(parse_dialog_script(Json::parse(bad)).ok()) << bad;
}

TEST(DialogOpen, AnswersOnePathAListOrNullAndPassesTheOptionsOn) {
    PluginRig rig;
    // The four answers match the four open calls below: one file, two files, a cancel and a
    // relative path, which the plugin refuses.
    rig.edge.add_answers({ScriptedAnswer{DialogKind::Open, {}, std::vector<std::string>{"/home/u/a.md"}},
                          ScriptedAnswer{DialogKind::Open, {}, std::vector<std::string>{"/x/1.md", "/x/2.md"}},
                          ScriptedAnswer{DialogKind::Open, {}, std::nullopt},
                          ScriptedAnswer{DialogKind::Open, {}, std::vector<std::string>{"relative.md"}}});
    Json options{{"title", "Choose a note file to import"},
                 {"filters", Json::array({Json{{"name", "Notes (Markdown, text, or PDF)"},
                                               {"extensions", Json::array({"md", "txt", "pdf"})}}})},
                 {"multiple", false},
                 {"directory", false}};
    EXPECT_EQ(rig.call("plugin:dialog|open", Json{{"options", options}}).value, "/home/u/a.md");
    // Changes only this flag, so the move from a single string to a list in the reply is due to
    // `multiple`.
    options["multiple"] = true;
    EXPECT_EQ(rig.call("plugin:dialog|open", Json{{"options", options}}).value, Json::array({"/x/1.md", "/x/2.md"}));
    EXPECT_EQ(rig.call("plugin:dialog|open", Json{{"options", options}}).value, nullptr);
    auto relative = rig.call("plugin:dialog|open", Json{{"options", options}});
    EXPECT_FALSE(relative.ok);

    auto asked = rig.edge.dialogs_asked();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].shown["title"], "Choose a note file to import");
    // Compares the whole filter list, so a lost or reordered name or extension would fail.
    EXPECT_EQ(asked[0].shown["filters"], options["filters"]);
    EXPECT_EQ(asked[0].shown["multiple"], false);
    EXPECT_EQ(asked[1].shown["multiple"], true);

    // The filter has a valid name, so the error is about the missing extensions and names both the
    // argument and the field within it.
    auto bad = rig.call("plugin:dialog|open", Json{{"options", Json{{"filters", Json::array({Json{{"name", "x"}}})}}}});
    EXPECT_EQ(bad.message(), "invalid args `options` for command `open`: filters: missing field `extensions`");
}

class SaveThenWrite : public ::testing::Test {
protected:
    // Binary mode keeps the bytes as they are, so the comparison shows exactly what was written.
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    PluginRig rig;
    // Has to stay above `dir`, which is initialised from it.
    testing::TempDir temp{"qs-save"};
    std::string dir = temp.str();
};

TEST_F(SaveThenWrite, WritesTheWholeDocumentByteExactOverAnyOldFile) {
    std::string path = dir + "/Q1- plan-draft-.pdf";
    { std::ofstream(path) << "an older and much longer file than the new one"; }
    rig.edge.add_answers({ScriptedAnswer{DialogKind::Save, {}, std::vector<std::string>{path}}});
    Json options{{"title", "Save exported PDF"},
                 {"defaultPath", "Q1- plan-draft-.pdf"},
                 {"filters", Json::array({Json{{"name", "PDF"}, {"extensions", Json::array({"pdf"})}}})}};
    EXPECT_EQ(rig.call("plugin:dialog|save", Json{{"options", options}}).value, path);
    // A bare file name is fine as a suggestion; only the path that the dialog answers has to be
    // absolute.
    EXPECT_EQ(rig.edge.dialogs_asked()[0].shown["defaultPath"], "Q1- plan-draft-.pdf");

    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // 9 bytes up to the line break, then three single bytes, then 4 for " end", 16 in all. The old
    // file has 46, so leftovers of it would show.
    std::string bytes("%PDF-1.7\n\0\xff\x80 end", 16);
    Json array = Json::array();
    // The loop variable is unsigned on purpose: where char is signed, 0xff would become -1, which
    // the command refuses.
    for (unsigned char b : bytes) array.push_back(b);
    auto a = rig.call("plugin:fs|write_file", Json{{"path", path}, {"data", array}});
    ASSERT_TRUE(a.ok) << a.message();
    EXPECT_EQ(a.value, nullptr);
    EXPECT_EQ(read(path), bytes);

    // The same bytes as base64 text: "%PDF-1.7\n\0\xff\x80 end".
    ASSERT_TRUE(rig.call("plugin:fs|write_file", Json{{"path", path}, {"data", "JVBERi0xLjcKAP+AIGVuZA=="}}).ok);
    EXPECT_EQ(read(path), bytes);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(SaveThenWrite, RefusesBadDataAndAppendingWithoutTouchingTheFile) {
    std::string path = dir + "/out.pdf";
    rig.edge.add_answers({ScriptedAnswer{DialogKind::Save, {}, std::vector<std::string>{path}}});
    // The path is picked first, so the cases that name it fail on their other arguments and not on
    // the scope.
    ASSERT_EQ(rig.call("plugin:dialog|save").value, path);
    // Missing data, then 256 and -1 just outside the range of a byte, text that is not base64, a
    // number, a request to append, and at last no path at all. The first value of {1, 256} is
    // valid, yet it must not be written on its own.
    for (const Json& args : {Json{{"path", path}}, Json{{"path", path}, {"data", Json::array({1, 256})}},
                             Json{{"path", path}, {"data", Json::array({-1})}},
                             Json{{"path", path}, {"data", "not base64!"}}, Json{{"path", path}, {"data", 7}},
                             Json{{"path", path}, {"data", Json::array()}, {"options", Json{{"append", true}}}},
                             Json{{"data", Json::array()}}}) {
        auto a = rig.call("plugin:fs|write_file", args);
        EXPECT_FALSE(a.ok) << args.dump();
    }
    // One check after the loop is enough: the file did not exist before, so any case that wrote
    // something would have left it behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SaveThenWrite, AFolderInTheWayIsReportedWithTheSystemsText) {
    std::string path = dir + "/taken";
    // The pick itself succeeds, because the plugin checks only that the path is absolute. The
    // failure has to come from the write.
    std::filesystem::create_directory(path);
    rig.edge.add_answers({ScriptedAnswer{DialogKind::Save, {}, std::vector<std::string>{path}}});
    ASSERT_EQ(rig.call("plugin:dialog|save").value, path);
    auto a = rig.call("plugin:fs|write_file", Json{{"path", path}, {"data", Json::array({1})}});
    EXPECT_FALSE(a.ok);
    // Searches only for the lead of the system's error text, so the test does not depend on a
    // particular error number.
    EXPECT_NE(a.message().find("(os error "), std::string::npos) << a.message();
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The folder is still there and still alone, so the failed write left no temporary file beside
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

}  // namespace
}  // namespace qs
