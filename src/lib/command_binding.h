#pragma once
// Binds a typed command body to its declared arguments. The body is a plain function:
//
//   Result<std::vector<VaultEntry>> list_vault_entries(const std::string& vault_root);
//
// and its feature registers it with `bodies.bind("list_vault_entries", &list_vault_entries)`.
// Each parameter type stands for one argument kind (see ArgCodec below); binding checks the
// types against the declared table, so a body can never decode differently from the table.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/app_handle.h"
#include "lib/channel.h"
#include "lib/command_spec.h"
#include "lib/decode_text.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

// A record argument type declares its name and its fields, each a key and the member it fills,
// in the order they are read (the first fault answers):
//   static constexpr std::string_view record_name = "PastedMarkdownFile";
//   static auto members() { return std::tuple{record_field("fileName", &PastedMarkdownFile::file_name), ...}; }
// A record that also accepts the array of its fields in that order says so with
//   static constexpr bool reads_elements = true;
template <class R>
concept RecordArg = requires {
    { R::record_name } -> std::convertible_to<std::string_view>;
    R::members();
};

std::string decode_failure(const CallInput& in, std::string_view key, std::string_view reason);
// The value under `key`, or null when the key is absent or the arguments are not an object.
const Json* lookup_arg(const CallInput& in, std::string_view key);

template <RecordArg R>
Result<R> decode_record_value(const Json& v);

namespace record_detail {

template <class T>
struct optional_of {
    using type = void;
};
template <class T>
struct optional_of<std::optional<T>> {
    using type = T;
};

// One field's value of a type that is not optional.
template <class T>
Result<T> read_value(const Json& v) {
    if constexpr (std::is_same_v<T, std::string>) return read_text(v);
    else if constexpr (std::is_same_v<T, bool>) return read_flag(v);
    else if constexpr (std::is_same_v<T, std::vector<std::string>>) return read_text_list(v);
    else return decode_record_value<T>(v);
}

template <class R, class T>
Status read_into(const Json* v, const RecordMember<R, T>& m, R& out) {
    using Inner = typename optional_of<T>::type;
    if constexpr (!std::is_void_v<Inner>) {
        if (!v || v->is_null()) return ok_status();
        QS_TRY(value, read_value<Inner>(*v));
        out.*m.member = std::move(value);
    } else {
        if (!v) return m.absent_reads_default ? ok_status() : Status(fail(missing_field(m.key)));
        QS_TRY(value, read_value<T>(*v));
        out.*m.member = std::move(value);
    }
    return ok_status();
}

template <class R>
Result<R> decode_fields(const Json& object) {
    R out{};
    Status status = ok_status();
    std::apply([&](const auto&... m) { (void)((status = read_into(find_field(object, m.key), m, out)).ok() && ...); },
               R::members());
    if (!status.ok()) return std::move(status).take_error();
    return out;
}

template <class R>
Result<R> decode_elements(const Json& array) {
    constexpr std::size_t count = std::tuple_size_v<decltype(R::members())>;
    if (array.size() != count)
        return fail("invalid length " + std::to_string(array.size()) + ", expected struct " +
                    std::string(R::record_name) + " with " + std::to_string(count) + " elements");
    R out{};
    Status status = ok_status();
    std::size_t i = 0;
    std::apply([&](const auto&... m) { (void)((status = read_into(&array[i++], m, out)).ok() && ...); }, R::members());
    if (!status.ok()) return std::move(status).take_error();
    return out;
}

}  // namespace record_detail

template <RecordArg R>
Result<R> decode_record_value(const Json& v) {
    if constexpr (requires { R::reads_elements; })
        if (R::reads_elements && v.is_array()) return record_detail::decode_elements<R>(v);
    if (!v.is_object()) return fail(invalid_type(v, "struct " + std::string(R::record_name)));
    return record_detail::decode_fields<R>(v);
}

template <class T>
struct ArgCodec;

template <>
struct ArgCodec<AppHandle> {
    static constexpr ArgKind kind = ArgKind::App;
    static Result<AppHandle> decode(const CallInput& in, const ArgSpec&) { return in.app; }
};

// Required kinds and optional kinds differ only in how absence and null read.
template <class T, ArgKind K, bool Optional, class ReadFn>
Result<T> decode_by(const CallInput& in, const ArgSpec& spec, ReadFn read) {
    if (in.bytes_payload)
        return fail(decode_failure(in, spec.key,
                                   "command " + std::string(in.command) + " expected a value for key " +
                                       std::string(spec.key) + " but the IPC call used a bytes payload"));
    const Json* v = lookup_arg(in, spec.key);
    if constexpr (Optional) {
        if (!v || v->is_null()) return T{};
    } else {
        if (!v)
            return fail(decode_failure(
                in, spec.key, "command " + std::string(in.command) + " missing required key " + std::string(spec.key)));
    }
    auto r = read(*v);
    if (!r.ok()) return fail(decode_failure(in, spec.key, r.error()));
    return T(std::move(r).value());
}

// A text argument, moved out of arguments the call has given up (CallInput::args_taken).
inline auto text_reader(const CallInput& in) {
    return [&in](const Json& v) -> Result<std::string> {
        if (!in.args_taken || !v.is_string()) return read_text(v);
        // `v` lies inside the request's own arguments, which are not const; only the view is.
        return std::move(const_cast<Json&>(v).get_ref<std::string&>());
    };
}

template <>
struct ArgCodec<std::string> {
    static constexpr ArgKind kind = ArgKind::Text;
    static Result<std::string> decode(const CallInput& in, const ArgSpec& s) {
        return decode_by<std::string, kind, false>(in, s, text_reader(in));
    }
};
template <>
struct ArgCodec<std::optional<std::string>> {
    static constexpr ArgKind kind = ArgKind::OptText;
    static Result<std::optional<std::string>> decode(const CallInput& in, const ArgSpec& s) {
        return decode_by<std::optional<std::string>, kind, true>(in, s, text_reader(in));
    }
};
template <>
struct ArgCodec<std::optional<std::uint32_t>> {
    static constexpr ArgKind kind = ArgKind::OptCount;
    static Result<std::optional<std::uint32_t>> decode(const CallInput& in, const ArgSpec& s) {
        return decode_by<std::optional<std::uint32_t>, kind, true>(in, s, read_count);
    }
};
template <>
struct ArgCodec<bool> {
    static constexpr ArgKind kind = ArgKind::Flag;
    static Result<bool> decode(const CallInput& in, const ArgSpec& s) {
        return decode_by<bool, kind, false>(in, s, read_flag);
    }
};
template <>
struct ArgCodec<std::optional<bool>> {
    static constexpr ArgKind kind = ArgKind::OptFlag;
    static Result<std::optional<bool>> decode(const CallInput& in, const ArgSpec& s) {
        return decode_by<std::optional<bool>, kind, true>(in, s, read_flag);
    }
};
template <>
struct ArgCodec<std::vector<std::string>> {
    static constexpr ArgKind kind = ArgKind::TextList;
    static Result<std::vector<std::string>> decode(const CallInput& in, const ArgSpec& s) {
        return decode_by<std::vector<std::string>, kind, false>(in, s, read_text_list);
    }
};
template <RecordArg R>
struct ArgCodec<R> {
    static constexpr ArgKind kind = ArgKind::Record;
    static Result<R> decode(const CallInput& in, const ArgSpec& s) {
        return decode_by<R, kind, false>(in, s, decode_record_value<R>);
    }
};
template <RecordArg R>
struct ArgCodec<std::vector<R>> {
    static constexpr ArgKind kind = ArgKind::RecordList;
    static Result<std::vector<R>> decode(const CallInput& in, const ArgSpec& s) {
        return decode_by<std::vector<R>, kind, false>(in, s, [](const Json& v) -> Result<std::vector<R>> {
            if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
            std::vector<R> out;
            out.reserve(v.size());
            for (const auto& item : v) {
                auto r = decode_record_value<R>(item);
                if (!r.ok()) return std::move(r).take_error();
                out.push_back(std::move(r).value());
            }
            return out;
        });
    }
};

// Result encoding. Records provide `void to_json(Json&, const R&)` (found by ADL) and write
// their keys in field order.
inline Json to_reply_json(const Unit&) { return nullptr; }
inline Json to_reply_json(bool v) { return v; }
inline Json to_reply_json(const std::string& v) { return v; }
inline Json to_reply_json(std::uint32_t v) { return v; }
inline Json to_reply_json(std::int64_t v) { return v; }
inline Json to_reply_json(double v) { return v; }
inline Json to_reply_json(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
template <class T>
Json to_reply_json(const T& v) requires requires(Json& j) {
    to_json(j, v);
}
{
    Json j;
    to_json(j, v);
    return j;
}
template <class T>
Json to_reply_json(const std::vector<T>& items) {
    Json arr = Json::array();
    for (const auto& item : items) arr.push_back(to_reply_json(item));
    return arr;
}

using Invoker = std::function<Reply(const CallInput&)>;

// A call whose memory runs out is answered with an error instead of ending the program: what it
// allocated is freed as the exception unwinds, so the small reply can still be made.
Reply answer_allocation_failure(const std::function<Reply()>& call);

struct BoundBody {
    const CommandSpec* spec;
    Invoker invoke;
};

class BodyTable {
public:
    template <class R, class... Args>
    void bind(std::string_view name, Result<R> (*fn)(Args...)) {
        const CommandSpec* spec = find_command_spec(name);
        check_shape(name, spec, {ArgCodec<std::decay_t<Args>>::kind...});
        // A second body would silently replace the first: which one runs would hang on the
        // order the features register in.
        if (m_bodies.contains(std::string(name)))
            throw std::logic_error("command " + std::string(name) + " is bound twice");
        m_bodies[std::string(name)] = BoundBody{spec, make_invoker(spec, fn, std::index_sequence_for<Args...>{})};
    }

    const BoundBody* find(std::string_view name) const;
    std::size_t size() const { return m_bodies.size(); }

private:
    static void check_shape(std::string_view name, const CommandSpec* spec, std::initializer_list<ArgKind> kinds);

    template <class R, class... Args, std::size_t... I>
    static Invoker make_invoker(const CommandSpec* spec, Result<R> (*fn)(Args...), std::index_sequence<I...>) {
        return [spec, fn](const CallInput& in) -> Reply {
            return answer_allocation_failure([&] { return invoke_body(spec, fn, in, std::index_sequence<I...>{}); });
        };
    }

    template <class R, class... Args, std::size_t... I>
    static Reply invoke_body(const CommandSpec* spec, Result<R> (*fn)(Args...), const CallInput& in,
                             std::index_sequence<I...>) {
        std::tuple<std::optional<std::decay_t<Args>>...> values;
        std::string failure;
        bool decoded = true;
        auto step = [&]<std::size_t N>() {
            if (!decoded) return;
            using T = std::tuple_element_t<N, std::tuple<std::decay_t<Args>...>>;
            auto r = ArgCodec<T>::decode(in, spec->args[N]);
            if (!r.ok()) {
                decoded = false;
                failure = r.error();
            } else {
                std::get<N>(values).emplace(std::move(r).value());
            }
        };
        (step.template operator()<I>(), ...);
        (void)step;  // a command without arguments has no step to run
        if (!decoded) return error_reply(failure);
        Result<R> result = fn(std::move(*std::get<I>(values))...);
        if (!result.ok()) return error_reply(result.error());
        return ok_reply(to_reply_json(result.value()));
    }

    std::unordered_map<std::string, BoundBody> m_bodies;
};

}  // namespace qs
