// The loopback host's dialogs when a person answers them in the page: what the page is told,
// how each answer reaches the caller as the desktop dialog's would, and what a chooser may show.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "shell/browser/loopback_shell.h"
#include "shell/calls/call_router.h"

namespace qs::loopback {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A shell whose dialogs go to the page, over a small folder tree of its own, with a subscriber
// standing in for the page. The member order matters: dir is set before the shell's initialiser
// builds the tree from it, and the shell exists before page subscribes to its events.
struct PageRig {
    // The process id keeps test runs side by side apart. Rigs in one process share the folder, so
    // only one may live at a time: a second would wipe the first one's tree.
    fs::path dir = fs::temp_directory_path() / ("qs-page-dialogs-" + std::to_string(getpid()));
    fs::path root = dir / "home";
    LoopbackShell shell;
    std::shared_ptr<EventSubscriber> page;

    PageRig()
        : shell({}, main_window_permissions(), "0.1.6", DialogMode::Page, {make_tree(dir)}),
          page(shell.events().subscribe()) {}
    ~PageRig() { fs::remove_all(dir); }

    // Builds the tree afresh, clearing what an earlier run left, and returns the resolved root the
    // shell is given. It is static because it runs while the rig is still being constructed.
    static fs::path make_tree(const fs::path& dir) {
        fs::remove_all(dir);
        fs::create_directories(dir / "home" / "Notes" / "Deeper");
        fs::create_directories(dir / "home" / ".hidden");
        fs::create_directories(dir / "outside");
        std::ofstream(dir / "home" / "Notes" / "a.md") << "# A\n";
        std::ofstream(dir / "home" / "b.txt") << "b";
        // A link that sits inside the root and leads out of it, for the tests of resolving before
        // checking.
        fs::create_symlink(dir / "outside", dir / "home" / "away");
        return fs::canonical(dir / "home");
    }

    // Sends one page call through the router; the reply comes once the person has answered.
    std::future<Reply> call(const std::string& name, Json args) {
        // The promise is shared because std::function needs a callable that can be copied, and a
        // promise can only be moved. The lambda's share also keeps it alive after this method
        // returns.
        auto answer = std::make_shared<std::promise<Reply>>();
        CommandRequest req;
        req.name = name;
        req.args = std::move(args);
        req.reply = [answer](Reply r) { answer->set_value(std::move(r)); };
        AppContext context;
        context.permissions = &main_window_permissions();
        route_call(context, shell.plugins(), std::move(req));
        return answer->get_future();
    }

    // Takes the next event in order, waiting up to a second. The JSON is cut from the frame at its
    // first brace, which drops the framing text before it. Each test must take the events it does
    // not check as well, or a later call reads an old one.
    Json next_event() {
        std::string frame;
        EXPECT_EQ(page->next(1000ms, frame), EventSubscriber::Wait::Frame);
        return Json::parse(frame.substr(frame.find('{')));
    }

    // Answers through the same host call the page uses. The result tells whether the answer was
    // accepted; the caller's own reply arrives through the future from call().
    Reply answer(std::uint64_t id, Json answer) {
        return *shell.host_call("loopback:answer_dialog", Json{{"id", id}, {"answer", std::move(answer)}});
    }
};

// Follows one message dialog through its life for each button set: asked, pending, answered, done,
// and refused when answered again. A null press stands for closing the dialog and must give the
// caller a button label, never null: "No" for YesNo, "Cancel" for the custom pair.
TEST(PageDialogs, MessagesAnswerAsTheDesktopDialogDoes) {
    struct Case {
        Json buttons;
        Json pressed;
        const char* reply;
    } cases[] = {
        {"YesNo", "Yes", "\"Yes\""},
        {"YesNo", nullptr, "\"No\""},  // closed with Escape: the refusing button
        {"OkCancel", "Ok", "\"Ok\""},
        {Json{{"custom", {"Save and quit", "Quit without saving", "Cancel"}}}, "Quit without saving",
         "\"Quit without saving\""},
        {Json{{"custom", {"Import", "Cancel"}}}, nullptr, "\"Cancel\""},
    };
    for (const auto& c : cases) {
        // Made anew for each case and destroyed at the end of the round, so no event or pending
        // dialog carries over.
        PageRig rig;
        auto reply =
            rig.call("plugin:dialog|message", Json{{"message", "Sure?"}, {"title", "T"}, {"buttons", c.buttons}});
        Json asked = rig.next_event();
        EXPECT_EQ(asked["event"], k_page_dialog_event);
        EXPECT_EQ(asked["payload"]["dialog"], "message");
        EXPECT_EQ(asked["payload"]["shown"]["message"], "Sure?");
        EXPECT_EQ(rig.shell.host_call("loopback:pending_dialogs", {})->json, Json::array({asked["payload"]}).dump())
            << "a page opened now still sees it";
        ASSERT_EQ(reply.wait_for(0ms), std::future_status::timeout) << "waits for the person";
        EXPECT_TRUE(rig.answer(asked["payload"]["id"], c.pressed).ok);
        // Blocks until the reply is set. The reply is JSON text, which is why the expected labels
        // carry quotes.
        EXPECT_EQ(reply.get().json, c.reply) << c.buttons << " " << c.pressed;
        EXPECT_EQ(rig.next_event()["event"], k_page_dialog_done_event);
        EXPECT_EQ(rig.shell.host_call("loopback:pending_dialogs", {})->json, "[]");
        EXPECT_FALSE(rig.answer(asked["payload"]["id"], c.pressed).ok) << "answered once";
    }
    PageRig rig;
    auto reply = rig.call("plugin:dialog|message", Json{{"message", "Sure?"}, {"buttons", "YesNo"}});
    auto id = rig.next_event()["payload"]["id"];
    // The answer itself is accepted, because at that step any text passes for a message. The label
    // is matched against the buttons afterwards, so it is the caller's reply that fails.
    EXPECT_TRUE(rig.answer(id, "Maybe").ok);
    EXPECT_FALSE(reply.get().ok) << "a label the dialog did not show is no answer";
}

// Gives each chooser a wrong answer and then a right one, and afterwards covers closing with a
// dialog still open and the blocking folder picker.
TEST(PageDialogs, ChooserAnswersStayInsideTheRoots) {
    PageRig rig;
    std::string root = rig.root.string();
    // The wrong answers are, in order: a path outside the root, a file where a folder is wanted, a
    // list holding a folder where files are wanted, a save through the link that leads out, a save
    // onto an existing folder, and a save into a missing folder. The last case is then cancelled,
    // and the caller gets null.
    struct Case {
        const char* name;
        Json args;
        Json wrong;  // refused: the dialog stays open
        Json right;
        std::string reply;
    } cases[] = {
        {"plugin:dialog|open", Json{{"options", {{"filters", {{{"name", "Markdown"}, {"extensions", {"md"}}}}}}}},
         rig.dir.string() + "/outside", root + "/Notes/a.md", Json(root + "/Notes/a.md").dump()},
        {"plugin:dialog|open", Json{{"options", {{"directory", true}}}}, root + "/b.txt", root + "/Notes",
         Json(root + "/Notes").dump()},
        {"plugin:dialog|open", Json{{"options", {{"multiple", true}}}}, Json::array({root + "/Notes"}),
         Json::array({root + "/b.txt", root + "/Notes/a.md"}),
         Json::array({root + "/b.txt", root + "/Notes/a.md"}).dump()},
        {"plugin:dialog|save", Json{{"options", {{"defaultPath", "x.pdf"}}}}, root + "/away/x.pdf",
         root + "/Notes/x.pdf", Json(root + "/Notes/x.pdf").dump()},
        {"plugin:dialog|save", Json::object(), root + "/Notes", root + "/b.txt", Json(root + "/b.txt").dump()},
        {"plugin:dialog|save", Json::object(), root + "/Gone/x.pdf", nullptr, "null"},
    };
    for (const auto& c : cases) {
        auto reply = rig.call(c.name, c.args);
        Json asked = rig.next_event()["payload"];
        EXPECT_FALSE(rig.answer(asked["id"], c.wrong).ok) << c.wrong;
        // Uses the same id as the refused answer, so it passes only if the refusal left the dialog
        // open.
        EXPECT_TRUE(rig.answer(asked["id"], c.right).ok) << c.right;
        EXPECT_EQ(reply.get().json, c.reply);
        // Takes the done event, so the next round reads its own question. The refused answer sent
        // no event.
        rig.next_event();
    }

    auto left = rig.call("plugin:dialog|message", Json{{"message", "Still there?"}, {"buttons", "OkCancel"}});
    // The event goes out only after the dialog is stored, so once it is read there is surely one
    // for the close to answer.
    rig.next_event();
    rig.shell.close_page_dialogs();
    EXPECT_EQ(left.get().json, "\"Cancel\"") << "a stopping host answers what is still open as closed";

    // The picker blocks its thread until the answer comes, so it runs on another one while this
    // thread plays the person.
    auto folder = std::async(std::launch::async, [&] { return rig.shell.pick_folder_blocking("Choose a folder"); });
    Json asked = rig.next_event()["payload"];
    EXPECT_EQ(asked["dialog"], "folder");
    EXPECT_EQ(asked["shown"]["title"], "Choose a folder");
    EXPECT_TRUE(rig.answer(asked["id"], root + "/Notes/Deeper").ok);
    EXPECT_EQ(folder.get(), root + "/Notes/Deeper");
}

// Checks the exact listing of a root, the paths that must be refused, and that a shell in script
// mode does not offer the listing.
TEST(PageDialogs, ListsFoldersInsideTheRootsOnly) {
    PageRig rig;
    std::string root = rig.root.string();
    auto list = [&](const std::string& path) {
        return *rig.shell.host_call("loopback:list_folder", Json{{"path", path}});
    };
    Reply top = list(root);
    ASSERT_TRUE(top.ok) << top.json;
    // Comparing the whole object also proves that ".hidden" is absent and that the parent is null
    // at the root. "away" is listed as a folder although opening it is refused below.
    EXPECT_EQ(Json::parse(top.json), (Json{{"path", root},
                                           {"parent", nullptr},
                                           {"roots", {root}},
                                           {"entries",
                                            {{{"name", "Notes"}, {"folder", true}},
                                             {{"name", "away"}, {"folder", true}},
                                             {{"name", "b.txt"}, {"folder", false}}}}}));
    EXPECT_EQ(Json::parse(list(root + "/Notes").json)["parent"], root);
    // In order: the folder above the root, the link leading out, a ".." that climbs out, the top
    // of the file system, and a relative path.
    for (const std::string& refused :
         {rig.dir.string(), root + "/away", root + "/..", std::string("/"), std::string("Notes")})
        EXPECT_FALSE(list(refused).ok) << refused;
    // The system would stop reading at the NUL and list the root in place of the path asked for.
    Reply nul = list(root + std::string("\0/Notes", 7));
    // The length of 7 counts the NUL and the six characters after it; without it the string would
    // end at the NUL and the root itself would be listed.
    EXPECT_FALSE(nul.ok) << nul.json;
    EXPECT_EQ(nul.json, "\"A path cannot hold a NUL character.\"");

    // With no dialog mode given, the shell answers from a script.
    LoopbackShell scripted({}, main_window_permissions(), "0.1.6");
    EXPECT_EQ(scripted.host_call("loopback:dialog_mode", {})->json, "\"script\"");
    EXPECT_EQ(rig.shell.host_call("loopback:dialog_mode", {})->json, "\"page\"");
    EXPECT_FALSE(scripted.host_call("loopback:list_folder", Json{{"path", root}})->ok);
    // The result is empty, not a failed reply: the host does not know the name at all.
    EXPECT_FALSE(scripted.host_call("list_vault_entries", {})) << "the program's own commands are not the host's";
}

}  // namespace
}  // namespace qs::loopback
