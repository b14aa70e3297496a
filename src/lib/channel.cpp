/*
 * Takes one named command call to its answer. dispatch_command looks the name up among the
 * declared commands, then either runs it and replies before returning, or hands the request to a
 * task that replies later. Both ways go through run_command, which invokes the bound body or,
 * where none is bound, decodes the arguments and answers with an error. BodyTable's shape check
 * keeps the bodies in step with the declarations.
 */
#include "lib/channel.h"

#include <memory>
#include <new>
#include <stdexcept>

#include "lib/command_binding.h"
#include "lib/task_runtime.h"
#include "support/unicode_text.h"

namespace qs {

// Bytes that are not UTF-8 become visible escapes first, since the reply must be valid JSON text:
// the byte FF is written as a backslash followed by xFF.
Reply error_reply(std::string_view message) {
    Reply r;
    r.ok = false;
    append_json_string(r.json, escape_invalid_utf8(message));
    return r;
}

Reply ok_reply(const Json& value) { return Reply{true, json_text(value)}; }

std::string decode_failure(const CallInput& in, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(in.command) +
           "`: " + std::string(reason);
}

const Json* lookup_arg(const CallInput& in, std::string_view key) { return find_field(in.args, key); }

// std::length_error counts as running out of memory too: a string asked to grow past max_size
// throws it instead of std::bad_alloc. Other exceptions pass through to the caller.
Reply answer_allocation_failure(const std::function<Reply()>& call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return error_reply(kOutOfMemoryText);
    } catch (const std::length_error&) {
        return error_reply(kOutOfMemoryText);
    }
}

namespace {

// Decodes by the declared kinds alone; used for commands whose body is not built in, so that
// such a call still fails on its arguments exactly as it would with the body present.
Reply decode_only(const CommandSpec& spec, const CallInput& in) {
    for (const ArgSpec& arg : spec.args) {
        Status status = ok_status();
        auto check = [&](auto result) {
            if (!result.ok()) status = std::move(result).take_error();
        };
        switch (arg.kind) {
            case ArgKind::App: break;
            case ArgKind::Text: check(ArgCodec<std::string>::decode(in, arg)); break;
            case ArgKind::OptText: check(ArgCodec<std::optional<std::string>>::decode(in, arg)); break;
            case ArgKind::OptCount: check(ArgCodec<std::optional<std::uint32_t>>::decode(in, arg)); break;
            case ArgKind::Flag: check(ArgCodec<bool>::decode(in, arg)); break;
            case ArgKind::OptFlag: check(ArgCodec<std::optional<bool>>::decode(in, arg)); break;
            case ArgKind::TextList: check(ArgCodec<std::vector<std::string>>::decode(in, arg)); break;
            case ArgKind::Record:
            case ArgKind::RecordList: {
                std::string word = "struct " + std::string(arg.record);
                check(decode_by<Unit, ArgKind::Record, false>(in, arg, [&](const Json& v) -> Result<Unit> {
                    if (arg.kind == ArgKind::Record) {
                        if (!v.is_object()) return fail(invalid_type(v, word));
                        return Unit{};
                    }
                    // A value that is not a list is reported against "a sequence", but a wrong
                    // item against the record's name: [1] gives integer `1`, expected struct and
                    // the name.
                    if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
                    for (const auto& item : v)
                        if (!item.is_object()) return fail(invalid_type(item, word));
                    return Unit{};
                }));
                break;
            }
        }
        // Stops at the first failure, so the argument named is the earliest bad one in declared
        // order.
        if (!status.ok()) return error_reply(status.error());
    }
    return error_reply(std::string(spec.name) + " is not available in this build.");
}

Reply run_command(const BodyTable& bodies, const CommandSpec& spec, CommandRequest& req) {
    // The final true lets the decoders move text out of req.args, so nothing may read the
    // arguments after the body has been invoked.
    CallInput in{spec.name, req.args, req.bytes_payload, req.app, true};
    if (const BoundBody* body = bodies.find(spec.name)) return body->invoke(in);
    return decode_only(spec, in);
}

void spawn_command_task(const BodyTable& bodies, const CommandSpec& spec, CommandRequest req) {
    // The task shares ownership of the request, which keeps it alive until the reply is sent. The
    // table and the spec are captured by reference, so both must outlive the task.
    auto shared = std::make_shared<CommandRequest>(std::move(req));
    spawn_task([&bodies, &spec, shared] {
        Reply reply = run_command(bodies, spec, *shared);
        shared->reply(std::move(reply));
    });
}

}  // namespace

bool dispatch_command(const BodyTable& bodies, CommandRequest request) {
    const CommandSpec* spec = find_command_spec(request.name);
    if (!spec) return false;
    if (spec->async) {
        spawn_command_task(bodies, *spec, std::move(request));
        return true;
    }
    Reply reply = run_command(bodies, *spec, request);
    request.reply(std::move(reply));
    return true;
}

const BoundBody* BodyTable::find(std::string_view name) const {
    auto it = m_bodies.find(std::string(name));
    return it == m_bodies.end() ? nullptr : &it->second;
}

// Throws std::logic_error, since a mismatch is a programming mistake and not a bad call. The
// counts are compared before the loop, which keeps args[i] in range.
void BodyTable::check_shape(std::string_view name, const CommandSpec* spec, std::initializer_list<ArgKind> kinds) {
    if (!spec) throw std::logic_error("no declared command " + std::string(name));
    if (spec->args.size() != kinds.size())
        throw std::logic_error("body of " + std::string(name) + " takes a different number of arguments");
    std::size_t i = 0;
    for (ArgKind k : kinds) {
        if (spec->args[i].kind != k)
            throw std::logic_error("body of " + std::string(name) + " decodes `" + std::string(spec->args[i].key) +
                                   "` as another kind");
        ++i;
    }
}

}  // namespace qs
