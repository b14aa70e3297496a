#pragma once
// What a record is made of, read from its one field list (`members()`, see lib/decode_text.h):
// the writer of a record reply, and the shapes the page's command types are printed from
// (tools/command_types_ts.cpp), so that a field renamed or added in a record reaches the page's
// type check.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "lib/decode_text.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

// A record type declares its name and its fields, each a key and the member it holds, in the
// order they are read and written:
//   static constexpr std::string_view record_name = "PastedMarkdownFile";
//   static auto members() { return std::tuple{record_field("fileName", &PastedMarkdownFile::file_name), ...}; }
template <class R>
concept DescribedRecord = requires {
    { R::record_name } -> std::convertible_to<std::string_view>;
    R::members();
};

// `Opaque`: a reply type that writes itself (`to_json`) without a field list; the page sees an
// object it narrows on its own.
enum class ShapeKind { None, Text, Flag, Number, List, Optional, Record, Opaque };

struct Shape;

struct FieldShape {
    std::string_view key;
    const Shape* shape;
    FieldPresence presence;
};

struct Shape {
    ShapeKind kind;
    const Shape* element = nullptr;  // of a List or an Optional
    std::string_view record_name = {};
    std::vector<FieldShape> fields = {};
};

template <class T>
const Shape& shape_of();

namespace shape_detail {

// The `type` T of a Wrapper<T>, or void.
template <template <class...> class Wrapper, class T>
struct wrapped {
    using type = void;
};
template <template <class...> class Wrapper, class T, class... Rest>
struct wrapped<Wrapper, Wrapper<T, Rest...>> {
    using type = T;
};
template <class T>
using list_of = wrapped<std::vector, T>;
template <class T>
using maybe_of = wrapped<std::optional, T>;

template <class T>
Shape make_shape() {
    if constexpr (std::is_same_v<T, Unit>) return {ShapeKind::None};
    else if constexpr (std::is_same_v<T, std::string>) return {ShapeKind::Text};
    else if constexpr (std::is_same_v<T, bool>) return {ShapeKind::Flag};
    else if constexpr (std::is_arithmetic_v<T>) return {ShapeKind::Number};
    else if constexpr (!std::is_void_v<typename list_of<T>::type>)
        return {ShapeKind::List, &shape_of<typename list_of<T>::type>()};
    else if constexpr (!std::is_void_v<typename maybe_of<T>::type>)
        return {ShapeKind::Optional, &shape_of<typename maybe_of<T>::type>()};
    else if constexpr (!DescribedRecord<T>) return {ShapeKind::Opaque};
    else {
        Shape shape{ShapeKind::Record, nullptr, T::record_name};
        std::apply(
            [&](const auto&... m) {
                (shape.fields.push_back(
                     FieldShape{m.key, &shape_of<typename std::decay_t<decltype(m)>::value_type>(), m.presence}),
                 ...);
            },
            T::members());
        return shape;
    }
}

}  // namespace shape_detail

template <class T>
const Shape& shape_of() {
    static const Shape shape = shape_detail::make_shape<T>();
    return shape;
}

// A record reply: its keys in field order; a member of an optional type is written null when it
// holds nothing, or left out when its field says so.
template <DescribedRecord R>
Json record_json(const R& record);

template <class T>
Json value_json(const T& value) {
    if constexpr (DescribedRecord<T>) return record_json(value);
    else if constexpr (!std::is_void_v<typename shape_detail::maybe_of<T>::type>)
        return value ? value_json(*value) : Json(nullptr);
    else if constexpr (!std::is_void_v<typename shape_detail::list_of<T>::type>) {
        Json items = Json::array();
        for (const auto& item : value) items.push_back(value_json(item));
        return items;
    } else return Json(value);
}

template <DescribedRecord R>
Json record_json(const R& record) {
    Json out = Json::object();
    std::apply(
        [&](const auto&... m) {
            auto write = [&](const auto& field) {
                const auto& value = record.*field.member;
                if constexpr (!std::is_void_v<typename shape_detail::maybe_of<std::decay_t<decltype(value)>>::type>)
                    if (field.presence == FieldPresence::OmittedWhenNone && !value) return;
                out[std::string(field.key)] = value_json(value);
            };
            (write(m), ...);
        },
        R::members());
    return out;
}

// The same for a record converted to JSON anywhere else (`Json j = entry;`). The records of a
// nested namespace take it in with `using qs::to_json;`.
template <DescribedRecord R>
void to_json(Json& out, const R& record) {
    out = record_json(record);
}

}  // namespace qs
