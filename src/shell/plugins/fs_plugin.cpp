// The file-access component. The page holds only `write_file`, and only for files the user
// picked in the save dialog during this run (the exported PDF).
#include "lib/decode_text.h"
#include "shell/permissions/fs_scope.h"
#include "shell/plugins/plugin_call.h"
#include "support/base64.h"
#include "support/safe_files.h"

namespace qs {

namespace {

// The bytes come as a JSON array of numbers 0..255, or as base64 text, which is a third of the
// size for a large document.
Result<std::vector<std::uint8_t>> file_bytes(const PluginArgs& args) {
    const Json* v = args.opt_value("data");
    if (!v) return fail(args.failure("data", "command write_file missing required key data"));
    std::vector<std::uint8_t> out;
    if (v->is_array()) {
        out.reserve(v->size());
        for (const Json& b : *v) {
            if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
                return fail(args.failure("data", invalid_value(b, "a byte (0 to 255)")));
            out.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
        }
        return out;
    }
    if (v->is_string()) {
        auto bytes = base64_decode(v->get_ref<const std::string&>());
        if (!bytes) return fail(args.failure("data", "the text is not base64"));
        out.assign(bytes->begin(), bytes->end());
        return out;
    }
    return fail(args.failure("data", invalid_type(*v, "a sequence of bytes or base64 text")));
}

class FsPlugin final : public PluginHandler {
public:
    explicit FsPlugin(PluginWorld& world) : m_world(world) {}

    bool handle(PluginCall& call) override {
        std::string_view c = call.command;
        if (c == "write_file") {
            call.answer(write_file(call));
            return true;
        }
        // These two stand in the table as command names although no command bears them.
        if (c == "scope-app-index" || c == "scope-app-recursive") {
            call.request.reply(error_reply("Command " + call.request.name + " not found"));
            return true;
        }
        return false;
    }

private:
    Result<Json> write_file(const PluginCall& call) {
        if (call.request.bytes_payload)
            return fail("write_file takes its path and bytes as JSON arguments, not as a bytes payload.");
        PluginArgs args(call.command, call.request.args);
        QS_TRY(path, args.text("path"));
        QS_TRY(options,
               args.opt_value("options") ? Result<Json>(*args.opt_value("options")) : Result<Json>(Json::object()));
        QS_TRY(append, field_opt_flag(options, "append"));
        if (append.value_or(false)) return fail("Appending to a file is not supported.");
        QS_TRY(bytes, file_bytes(args));
        if (!m_world.fs_scope.allows(path))
            return fail("Not allowed to write to " + path + ": only a file picked in the save dialog can be written.");
        QS_CHECK(write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        return Json(nullptr);
    }

    PluginWorld& m_world;
};

}  // namespace

std::unique_ptr<PluginHandler> make_fs_plugin(PluginWorld& world) { return std::make_unique<FsPlugin>(world); }

}  // namespace qs
