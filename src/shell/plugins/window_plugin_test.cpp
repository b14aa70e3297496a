#include <gtest/gtest.h>

#include "shell/calls/shell_events.h"
#include "shell/shell_plugins.h"
#include "testing/plugin_harness.h"

namespace qs {
namespace {

using testing::PluginRig;

std::vector<EmittedEvent> events_named(const ScriptedEdge& edge, std::string_view name) {
    std::vector<EmittedEvent> out;
    for (auto& e : edge.emitted())
        if (e.event == name) out.push_back(e);
    return out;
}

TEST(WindowPlugin, IsMaximizedTracksEveryWayOfChangingIt) {
    PluginRig rig;
    struct Step {
        const char* command;
        bool maximized_after;
    };
    const Step steps[] = {{"toggle_maximize", true},
                          {"toggle_maximize", false},
                          {"maximize", true},
                          {"maximize", true},
                          {"internal_toggle_maximize", false},
                          {"unmaximize", false},
                          {"toggle_maximize", true},
                          {"unmaximize", false}};
    EXPECT_EQ(rig.call("plugin:window|is_maximized").value, false);
    for (const Step& s : steps) {
        auto a = rig.call(std::string("plugin:window|") + s.command, Json{{"label", "main"}});
        ASSERT_TRUE(a.ok) << s.command << ": " << a.message();
        EXPECT_EQ(a.value, nullptr);
        EXPECT_EQ(rig.call("plugin:window|is_maximized").value, s.maximized_after) << s.command;
    }
}

TEST(WindowPlugin, ResizeEventsReachThePageOnlyWhileSubscribed) {
    PluginRig rig;
    rig.call("plugin:window|toggle_maximize");
    EXPECT_TRUE(rig.edge.emitted().empty());
    auto id = rig.call("plugin:event|listen", Json{{"event", kWindowResizedEvent}, {"target", Json{{"kind", "Any"}}}});
    ASSERT_TRUE(id.ok) << id.message();
    ASSERT_TRUE(id.value.is_number_integer());
    rig.call("plugin:window|toggle_maximize");
    auto resized = events_named(rig.edge, kWindowResizedEvent);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].payload, (Json{{"width", 1280}, {"height", 800}}));
    EXPECT_TRUE(rig.call("plugin:event|unlisten", Json{{"event", kWindowResizedEvent}, {"eventId", id.value}}).ok);
    rig.call("plugin:window|toggle_maximize");
    EXPECT_EQ(events_named(rig.edge, kWindowResizedEvent).size(), 1u);
}

TEST(WindowPlugin, MinimizeDragAndScaleFactorGoToTheEdge) {
    PluginRig rig;
    EXPECT_TRUE(rig.call("plugin:window|start_dragging").ok);
    EXPECT_EQ(rig.edge.drags_started(), 1);
    EXPECT_TRUE(rig.call("plugin:window|minimize").ok);
    EXPECT_TRUE(rig.edge.minimized());
    rig.edge.set_scale(1.5);
    EXPECT_EQ(rig.call("plugin:window|scale_factor").value, 1.5);
    auto other = rig.call("plugin:window|minimize", Json{{"label", "settings"}});
    EXPECT_EQ(other.message(), "window not found: settings");
}

TEST(WindowPlugin, CloseIsHeldBackForThePageOnlyWhenItListens) {
    struct Case {
        bool page_listens;
        bool from_system;  // the system's close button rather than the page's `close`
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        PluginRig rig;
        if (c.page_listens) {
            ASSERT_TRUE(rig.call("plugin:event|listen", Json{{"event", kCloseRequestedEvent}}).ok);
        }
        if (c.from_system) {
            EXPECT_EQ(rig.edge.request_close(), c.page_listens);
        } else {
            EXPECT_TRUE(rig.call("plugin:window|close").ok);
        }
        EXPECT_EQ(rig.edge.destroyed(), !c.page_listens);
        EXPECT_EQ(events_named(rig.edge, kCloseRequestedEvent).size(), c.page_listens ? 1u : 0u);
        if (c.page_listens) {
            // The page answered its question with yes.
            EXPECT_TRUE(rig.call("plugin:window|destroy").ok);
            EXPECT_TRUE(rig.edge.destroyed());
        }
    }
}

TEST(WindowPlugin, ANewPageStartsWithoutTheOldPagesSubscriptions) {
    PluginRig rig;
    ASSERT_TRUE(rig.call("plugin:event|listen", Json{{"event", kCloseRequestedEvent}}).ok);
    ASSERT_TRUE(rig.call("plugin:event|listen", Json{{"event", kWindowResizedEvent}}).ok);
    rig.edge.change_page();
    rig.call("plugin:window|toggle_maximize");
    EXPECT_FALSE(rig.edge.request_close());
    EXPECT_TRUE(rig.edge.destroyed());
    EXPECT_TRUE(rig.edge.emitted().empty());
}

TEST(WindowPlugin, QuitConfirmationRunsThroughThePluginsAsThePageDrivesIt) {
    struct Case {
        std::optional<std::string> answer;
        bool destroyed;
    };
    for (const Case& c : {Case{"Yes", true}, Case{"No", false}, Case{std::nullopt, false}}) {
        PluginRig rig;
        rig.edge.add_answers({ScriptedAnswer{DialogKind::Message, c.answer, {}}});
        ASSERT_TRUE(rig.call("plugin:event|listen", Json{{"event", kCloseRequestedEvent}}).ok);
        ASSERT_TRUE(rig.edge.request_close());
        auto reply = rig.call("plugin:dialog|message", Json{{"message", "Quit Quillstack?"},
                                                            {"title", "Exit application"},
                                                            {"kind", "warning"},
                                                            {"buttons", "YesNo"}});
        ASSERT_TRUE(reply.ok);
        std::string label = reply.value.get<std::string>();
        if (label != "No" && label != "no" && !label.empty()) rig.call("plugin:window|destroy");
        EXPECT_EQ(rig.edge.destroyed(), c.destroyed) << label;
    }
}

TEST(DragDrop, InjectedFileDropsReachTheSubscribedPageWithPathsAndPosition) {
    PluginRig rig;
    rig.edge.inject_drag(DragEvent{DragPhase::Drop, {"/home/u/a.md"}, {10, 20}});
    EXPECT_TRUE(rig.edge.emitted().empty());
    for (auto name : {kDragEnterEvent, kDragOverEvent, kDragLeaveEvent, kDragDropEvent})
        ASSERT_TRUE(rig.call("plugin:event|listen", Json{{"event", name}}).ok);
    rig.edge.inject_drag(DragEvent{DragPhase::Enter, {"/home/u/a.md", "/home/u/b c.pdf"}, {150, 75.5}});
    rig.edge.inject_drag(DragEvent{DragPhase::Over, {}, {160, 80}});
    rig.edge.inject_drag(DragEvent{DragPhase::Leave, {}, {}});
    rig.edge.inject_drag(DragEvent{DragPhase::Drop, {"/home/u/a.md", "/home/u/b c.pdf"}, {300, 120}});
    auto e = rig.edge.emitted();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].event, kDragEnterEvent);
    EXPECT_EQ(e[0].payload,
              Json::parse(R"({"paths":["/home/u/a.md","/home/u/b c.pdf"],"position":{"x":150.0,"y":75.5}})"));
    EXPECT_EQ(e[1].event, kDragOverEvent);
    EXPECT_EQ(e[1].payload, Json::parse(R"({"position":{"x":160.0,"y":80.0}})"));
    EXPECT_EQ(e[2].event, kDragLeaveEvent);
    EXPECT_EQ(e[2].payload, nullptr);
    EXPECT_EQ(e[3].event, kDragDropEvent);
    EXPECT_EQ(e[3].payload["paths"], Json::array({"/home/u/a.md", "/home/u/b c.pdf"}));
    // Each delivery carries its own id.
    EXPECT_NE(e[0].id, e[3].id);
}

TEST(DragDrop, InjectedDragsHaveAJsonFormForTheLoopbackHost) {
    auto drop = parse_drag_event(Json::parse(R"({"phase":"drop","paths":["/a.md"],"position":{"x":3,"y":4.5}})"));
    ASSERT_TRUE(drop.ok()) << drop.error();
    EXPECT_EQ(drop->phase, DragPhase::Drop);
    EXPECT_EQ(drop->paths, std::vector<std::string>{"/a.md"});
    EXPECT_EQ(drop->position.x, 3);
    EXPECT_EQ(drop->position.y, 4.5);
    auto leave = parse_drag_event(Json::parse(R"({"phase":"leave"})"));
    ASSERT_TRUE(leave.ok());
    EXPECT_EQ(leave->phase, DragPhase::Leave);
    for (const char* bad : {R"({})", R"({"phase":"hover"})", R"({"phase":"drop","paths":"/a"})",
                            R"({"phase":"over","position":{"x":1}})"})
        EXPECT_FALSE(parse_drag_event(Json::parse(bad)).ok()) << bad;
}

TEST(EventPlugin, ThePagesOwnEventsAndNameChecks) {
    PluginRig rig;
    EXPECT_TRUE(rig.call("plugin:event|emit", Json{{"event", "app:ready"}, {"payload", Json{{"n", 1}}}}).ok);
    EXPECT_TRUE(rig.edge.emitted().empty());
    auto first = rig.call("plugin:event|listen", Json{{"event", "app:ready"}});
    auto second = rig.call("plugin:event|listen", Json{{"event", "app:ready"}});
    EXPECT_NE(first.value, second.value);
    EXPECT_TRUE(rig.call("plugin:event|emit_to", Json{{"target", "main"}, {"event", "app:ready"}}).ok);
    EXPECT_TRUE(rig.call("plugin:event|unlisten", Json{{"event", "app:ready"}, {"eventId", first.value}}).ok);
    EXPECT_TRUE(rig.call("plugin:event|emit", Json{{"event", "app:ready"}, {"payload", Json{{"n", 2}}}}).ok);
    // Unlistening twice, or under another name, changes nothing.
    EXPECT_TRUE(rig.call("plugin:event|unlisten", Json{{"event", "app:ready"}, {"eventId", first.value}}).ok);
    EXPECT_TRUE(rig.call("plugin:event|unlisten", Json{{"event", "other"}, {"eventId", second.value}}).ok);
    auto e = rig.edge.emitted();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].payload, nullptr);
    EXPECT_EQ(e[1].payload, (Json{{"n", 2}}));
    for (const char* bad : {"", "has space", "semi;colon", "dot.ted"}) {
        auto a = rig.call("plugin:event|listen", Json{{"event", bad}});
        EXPECT_FALSE(a.ok) << bad;
    }
    EXPECT_FALSE(rig.call("plugin:event|unlisten", Json{{"event", "x"}}).ok);
}

TEST(ProcessAndApp, ExitRestartAndVersion) {
    PluginRig rig;
    EXPECT_EQ(rig.call("plugin:app|version").value, "0.1.6");
    EXPECT_TRUE(rig.call("plugin:process|restart").ok);
    EXPECT_EQ(rig.edge.restarts(), 1);
    EXPECT_FALSE(rig.call("plugin:process|exit", Json{{"code", "zero"}}).ok);
    EXPECT_EQ(rig.edge.exit_code(), std::nullopt);
    EXPECT_TRUE(rig.call("plugin:process|exit", Json{{"code", 3}}).ok);
    EXPECT_EQ(rig.edge.exit_code(), 3);
    PluginRig plain;
    EXPECT_TRUE(plain.call("plugin:process|exit").ok);
    EXPECT_EQ(plain.edge.exit_code(), 0);
}

TEST(ProcessAndApp, AFailedRestartIsTheCallsFailure) {
    ScriptedEdge::Hooks hooks;
    hooks.on_restart = [] { return Status(fail("execv failed: No such file or directory (os error 2)")); };
    ScriptedEdge edge(hooks);
    ShellPlugins plugins(edge, main_window_permissions(), PluginSettings{"0.1.6", true});
    AppContext context;
    context.permissions = &main_window_permissions();
    std::optional<Reply> got;
    CommandRequest req;
    req.name = "plugin:process|restart";
    req.reply = [&](Reply r) { got = r; };
    route_call(context, plugins, std::move(req));
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    EXPECT_EQ(got->json, "\"execv failed: No such file or directory (os error 2)\"");
}

TEST(UnbuiltCommands, PassTheCheckAndAnswerNotSupported) {
    PluginRig rig;
    for (const char* name : {"plugin:window|title", "plugin:window|inner_size", "plugin:menu|new", "plugin:tray|new",
                             "plugin:path|join", "plugin:updater|install", "plugin:fs|read_file", "plugin:app|name",
                             "plugin:opener|reveal_item_in_dir", "plugin:webview|webview_size"}) {
        auto a = rig.call(name);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.message(), "Command " + std::string(name) + " is not supported by this shell.");
    }
    for (const char* name : {"plugin:fs|scope-app-index", "plugin:fs|scope-app-recursive"})
        EXPECT_EQ(rig.call(name).message(), "Command " + std::string(name) + " not found");
}

}  // namespace
}  // namespace qs
