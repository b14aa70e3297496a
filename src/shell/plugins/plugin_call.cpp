#include "shell/plugins/plugin_call.h"

#include <limits>

#include "lib/decode_text.h"

namespace qs {

void PluginCall::answer(Result<Json> result) const {
    request.reply(result.ok() ? ok_reply(result.value()) : error_reply(result.error()));
}

std::string PluginArgs::failure(std::string_view key, std::string_view reason) const {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(m_command) +
           "`: " + std::string(reason);
}

const Json* PluginArgs::opt_value(std::string_view key) const {
    const Json* v = find_field(m_args, key);
    return v && !v->is_null() ? v : nullptr;
}

Result<std::string> PluginArgs::text(std::string_view key) const {
    const Json* v = find_field(m_args, key);
    if (!v)
        return fail(failure(key, "command " + std::string(m_command) + " missing required key " + std::string(key)));
    auto r = read_text(*v);
    if (!r.ok()) return fail(failure(key, r.error()));
    return r;
}

Result<std::optional<std::string>> PluginArgs::opt_text(std::string_view key) const {
    const Json* v = opt_value(key);
    if (!v) return std::optional<std::string>{};
    auto r = read_text(*v);
    if (!r.ok()) return fail(failure(key, r.error()));
    return std::optional<std::string>(std::move(r).value());
}

Result<std::optional<bool>> PluginArgs::opt_flag(std::string_view key) const {
    const Json* v = opt_value(key);
    if (!v) return std::optional<bool>{};
    auto r = read_flag(*v);
    if (!r.ok()) return fail(failure(key, r.error()));
    return std::optional<bool>(r.value());
}

Result<std::optional<std::int64_t>> PluginArgs::opt_integer(std::string_view key) const {
    const Json* v = opt_value(key);
    if (!v) return std::optional<std::int64_t>{};
    if (v->is_number_integer() && !v->is_number_unsigned()) return std::optional<std::int64_t>(v->get<std::int64_t>());
    if (v->is_number_unsigned() && v->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::optional<std::int64_t>(static_cast<std::int64_t>(v->get<std::uint64_t>()));
    return fail(failure(key, invalid_type(*v, "i64")));
}

}  // namespace qs
