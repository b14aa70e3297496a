// The window component: the page's own title bar and window controls drive the frameless window
// "main" through these commands.
#include "shell/plugins/plugin_call.h"

namespace qs {

namespace {

class WindowPlugin final : public PluginHandler {
public:
    explicit WindowPlugin(PluginWorld& world) : m_world(world) {}

    bool handle(PluginCall& call) override {
        NativeEdge& edge = m_world.edge;
        auto op = [&](auto&& body) {
            PluginArgs args(call.command, call.request.args);
            Status label = check_label(args);
            if (!label.ok()) return call.answer(std::move(label).take_error());
            call.answer(body());
        };
        auto done = [](Status s) -> Result<Json> {
            if (!s.ok()) return std::move(s).take_error();
            return Json(nullptr);
        };
        std::string_view c = call.command;
        if (c == "start_dragging") op([&] { return done(edge.start_dragging()); });
        else if (c == "minimize") op([&] { return done(edge.minimize()); });
        else if (c == "maximize") op([&] { return done(edge.set_maximized(true)); });
        else if (c == "unmaximize") op([&] { return done(edge.set_maximized(false)); });
        // The drag script's double press toggles through the internal command; both toggle once.
        else if (c == "toggle_maximize" || c == "internal_toggle_maximize")
            op([&] { return done(edge.set_maximized(!edge.is_maximized())); });
        else if (c == "is_maximized") op([&]() -> Result<Json> { return Json(edge.is_maximized()); });
        else if (c == "scale_factor") op([&]() -> Result<Json> { return Json(edge.scale_factor()); });
        else if (c == "close") op([&] { return done(close()); });
        else if (c == "destroy") op([&] { return done(edge.destroy_window()); });
        else return false;
        return true;
    }

private:
    // A close asked for by the page goes the way a close from the system goes.
    Status close() {
        if (m_world.window_events.window_close_requested()) return ok_status();
        return m_world.edge.destroy_window();
    }

    // The page may name its window; there is only "main".
    static Status check_label(const PluginArgs& args) {
        auto label = args.opt_text("label");
        if (!label.ok()) return std::move(label).take_error();
        if (label.value() && *label.value() != "main") return fail("window not found: " + *label.value());
        return ok_status();
    }

    PluginWorld& m_world;
};

}  // namespace

std::unique_ptr<PluginHandler> make_window_plugin(PluginWorld& world) { return std::make_unique<WindowPlugin>(world); }

}  // namespace qs
