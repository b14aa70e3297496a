// The application component: the front end reads the program's version for its update flow.
#include "shell/plugins/plugin_call.h"

namespace qs {

namespace {

class AppPlugin final : public PluginHandler {
public:
    explicit AppPlugin(PluginWorld& world) : m_world(world) {}

    bool handle(PluginCall& call) override {
        if (call.command != "version") return false;
        call.answer(Json(m_world.settings.version_text));
        return true;
    }

private:
    PluginWorld& m_world;
};

}  // namespace

std::unique_ptr<PluginHandler> make_app_plugin(PluginWorld& world) { return std::make_unique<AppPlugin>(world); }

}  // namespace qs
