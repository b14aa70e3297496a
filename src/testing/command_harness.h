#pragma once
// Drives the command channel as a host would, waiting for the one answer.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "commands/command_bodies.h"
#include "lib/channel.h"

namespace qs::testing {

struct Answer {
    bool handled = false;
    bool ok = false;
    Json value;  // the parsed reply: the result, or the message string
    std::string text;

    std::string message() const { return value.is_string() ? value.get<std::string>() : text; }
};

inline Answer call(const std::string& name, Json args = Json::object(), AppHandle app = {}, bool bytes = false) {
    std::mutex m;
    std::condition_variable cv;
    std::optional<Reply> got;
    CommandRequest req;
    req.name = name;
    req.args = std::move(args);
    req.bytes_payload = bytes;
    req.app = app;
    req.reply = [&](Reply r) {
        std::lock_guard lock(m);
        got = std::move(r);
        cv.notify_all();
    };
    Answer a;
    a.handled = dispatch_command(command_bodies(), std::move(req));
    if (!a.handled) return a;
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return got.has_value(); });
    a.ok = got->ok;
    a.text = got->json;
    a.value = Json::parse(got->json);
    return a;
}

}  // namespace qs::testing
