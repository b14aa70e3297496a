// The event component: the page subscribes to the shell's events and sends its own.
#include "shell/calls/event_hub.h"
#include "shell/plugins/plugin_call.h"

namespace qs {

namespace {

class EventPlugin final : public PluginHandler {
public:
    explicit EventPlugin(PluginWorld& world) : m_world(world) {}

    bool handle(PluginCall& call) override {
        PluginArgs args(call.command, call.request.args);
        std::string_view c = call.command;
        if (c == "listen") call.answer(listen(args));
        else if (c == "unlisten") call.answer(unlisten(args));
        // There is one window, so sending to a target reaches the same page as sending to all.
        else if (c == "emit" || c == "emit_to") call.answer(emit(args));
        else return false;
        return true;
    }

private:
    Result<std::string> event_name(const PluginArgs& args) {
        QS_TRY(name, args.text("event"));
        if (!is_valid_event_name(name))
            return fail(
                args.failure("event", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
        return name;
    }

    Result<Json> listen(const PluginArgs& args) {
        QS_TRY(name, event_name(args));
        return Json(m_world.events.listen(name));
    }

    Result<Json> unlisten(const PluginArgs& args) {
        QS_TRY(name, event_name(args));
        QS_TRY(id, args.opt_integer("eventId"));
        if (!id) return fail(args.failure("eventId", "command unlisten missing required key eventId"));
        m_world.events.unlisten(name, *id);
        return Json(nullptr);
    }

    Result<Json> emit(const PluginArgs& args) {
        QS_TRY(name, event_name(args));
        const Json* payload = args.opt_value("payload");
        m_world.events.emit(name, payload ? *payload : Json(nullptr));
        return Json(nullptr);
    }

    PluginWorld& m_world;
};

}  // namespace

std::unique_ptr<PluginHandler> make_event_plugin(PluginWorld& world) { return std::make_unique<EventPlugin>(world); }

}  // namespace qs
