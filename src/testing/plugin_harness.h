#pragma once
// Drives page calls through the router as a host would, with the plugins over a scripted edge,
// and waits for each one answer.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "lib/app_config.h"
#include "shell/calls/call_router.h"
#include "shell/scripted_edge.h"
#include "testing/command_harness.h"

namespace qs::testing {

struct PluginRig {
    explicit PluginRig(PluginSettings settings = {app_version_text(), true})
        : plugins(edge, main_window_permissions(), std::move(settings)) {
        context.permissions = &main_window_permissions();
    }

    Answer call(const std::string& name, Json args = Json::object(), CallOrigin origin = {}) {
        std::mutex m;
        std::condition_variable cv;
        std::optional<Reply> got;
        int replies = 0;
        CommandRequest req;
        req.name = name;
        req.args = std::move(args);
        req.reply = [&](Reply r) {
            std::lock_guard lock(m);
            ++replies;
            got = std::move(r);
            cv.notify_all();
        };
        route_call(context, plugins, std::move(req), origin);
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return got.has_value(); });
        Answer a;
        a.handled = replies == 1;
        a.ok = got->ok;
        a.text = got->json;
        a.value = Json::parse(got->json);
        return a;
    }

    ScriptedEdge edge;
    AppContext context;
    ShellPlugins plugins;
};

}  // namespace qs::testing
