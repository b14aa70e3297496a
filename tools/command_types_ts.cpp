// Prints the page's typed view of the command table (web/shell/commands.ts) from the table the
// back end decodes with and the field lists of the records its bodies read and answer, so that a
// renamed key or field, or a new command, reaches the page's type check instead of failing at
// run time; with it the back end's texts the page recognises (src/commands/page_texts.cpp). It refuses to print while a declared command has no body, as
// such a command would be typed for the page and still answer "not available".
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_bodies.h"
#include "commands/page_texts.h"
#include "lib/command_binding.h"
#include "lib/command_spec.h"
#include "lib/record_shape.h"

namespace {

using qs::ArgKind;
using qs::FieldPresence;
using qs::Shape;
using qs::ShapeKind;

// The page never sends the app handle: the host adds it to the calls that take one.
bool page_sends(ArgKind kind) { return kind != ArgKind::App; }

bool optional_arg(ArgKind kind) {
    return kind == ArgKind::OptText || kind == ArgKind::OptCount || kind == ArgKind::OptFlag;
}

// A record the page sends may leave out what the back end reads as absent; a record it
// receives holds every key but the ones left out when empty.
enum class Side { Sent, Received };

std::string ts_type(const Shape& shape, Side side) {
    switch (shape.kind) {
        case ShapeKind::None: return "null";
        case ShapeKind::Text: return "string";
        case ShapeKind::Flag: return "boolean";
        case ShapeKind::Number: return "number";
        case ShapeKind::List: return (side == Side::Sent ? "readonly " : "") + ts_type(*shape.element, side) + "[]";
        case ShapeKind::Optional: return ts_type(*shape.element, side) + " | null";
        case ShapeKind::Record: return std::string(shape.record_name);
        case ShapeKind::Opaque: return "object";
    }
    return "never";
}

// An argument the page sends as it is typed, with the optional kinds' null.
std::string arg_type(const qs::ArgSpec& arg, const Shape& shape) {
    if (arg.kind == ArgKind::OptFlag) return "boolean";
    return ts_type(shape, Side::Sent);
}

std::string field_line(const qs::FieldShape& field, Side side) {
    const Shape& shape = *field.shape;
    const bool maybe = shape.kind == ShapeKind::Optional;
    bool left_out = false;
    std::string type = ts_type(shape, side);
    if (side == Side::Sent) {
        left_out = maybe || field.presence == FieldPresence::OrDefault;
    } else if (field.presence == FieldPresence::OmittedWhenNone) {
        left_out = true;
        type = ts_type(*shape.element, side);
    }
    return "  " + std::string(field.key) + (left_out ? "?: " : ": ") + type + ";\n";
}

// The records the commands exchange, in the order they are first met; a record the page both
// sends and receives is typed as received, which it can send back unchanged.
struct RecordTypes {
    std::vector<const Shape*> order;
    std::map<std::string_view, Side> sides;

    void add(const Shape& shape, Side side) {
        if (shape.kind == ShapeKind::List || shape.kind == ShapeKind::Optional) return add(*shape.element, side);
        if (shape.kind != ShapeKind::Record) return;
        auto [it, fresh] = sides.emplace(shape.record_name, side);
        if (!fresh) {
            if (it->second == side || side == Side::Sent) return;
            it->second = side;
        } else {
            order.push_back(&shape);
        }
        for (const qs::FieldShape& field : shape.fields) add(*field.shape, side);
    }

    void print(std::ostream& out) const {
        for (const Shape* shape : order) {
            out << "export interface " << shape->record_name << " {\n";
            for (const qs::FieldShape& field : shape->fields) out << field_line(field, sides.at(shape->record_name));
            out << "}\n\n";
        }
    }
};

void print_args(std::ostream& out, const qs::BoundBody& body) {
    std::string fields;
    for (std::size_t i = 0; i < body.spec->args.size(); ++i) {
        const qs::ArgSpec& arg = body.spec->args[i];
        if (!page_sends(arg.kind)) continue;
        if (!fields.empty()) fields += "; ";
        fields += std::string(arg.key) + (optional_arg(arg.kind) ? "?: " : ": ") + arg_type(arg, *body.arg_shapes[i]);
    }
    out << "  " << body.spec->name << ": " << (fields.empty() ? "Record<string, never>" : "{ " + fields + " }")
        << ";\n";
}

// A text as a TypeScript string literal.
std::string ts_literal(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "'";
}

}  // namespace

// Writes to the file named by the one argument, or to standard output.
int main(int argc, char** argv) {
    // Building the table refuses a body of the wrong shape and a command bound twice.
    const qs::BodyTable* table = nullptr;
    try {
        table = &qs::command_bodies();
    } catch (const std::logic_error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    const qs::BodyTable& bodies = *table;
    int missing = 0;
    for (const qs::CommandSpec& spec : qs::command_specs()) {
        if (bodies.find(spec.name)) continue;
        std::cerr << "command " << spec.name << " is declared but no feature binds a body to it\n";
        ++missing;
    }
    if (missing > 0) return 1;

    std::vector<const qs::BoundBody*> in_order;
    RecordTypes records;
    for (const qs::CommandSpec& spec : qs::command_specs()) {
        const qs::BoundBody* body = bodies.find(spec.name);
        in_order.push_back(body);
        for (const Shape* shape : body->arg_shapes)
            if (shape) records.add(*shape, Side::Sent);
        records.add(*body->reply_shape, Side::Received);
    }

    std::ostringstream out;
    out << "// Generated by tools/command_types_ts.cpp from src/lib/command_table.cpp, the records' field\n"
           "// lists and src/commands/page_texts.cpp; do not edit.\n"
           "// Each build writes a fresh copy to generated/commands.ts in its build folder, and the test\n"
           "// script fails while this one differs from it.\n\n";
    records.print(out);
    out << "/** The keys each command reads, as the page sends them. */\n"
           "export interface CommandArgs {\n";
    for (const qs::BoundBody* body : in_order) print_args(out, *body);
    out << "}\n\n/** The value each command answers with. */\nexport interface CommandReplies {\n";
    for (const qs::BoundBody* body : in_order)
        out << "  " << body->spec->name << ": " << ts_type(*body->reply_shape, Side::Received) << ";\n";
    out << "}\n\nexport type CommandName = keyof CommandArgs;\n\n"
           "export const commandNames: readonly CommandName[] = [\n";
    for (const qs::CommandSpec& spec : qs::command_specs()) out << "  '" << spec.name << "',\n";
    out << "];\n\n"
           "/**\n"
           " * The back end's answers that the page tells apart by their words: whole messages, or the\n"
           " * part of one it looks for. The page matches no other text of the back end.\n"
           " */\n"
           "export const backEndTexts = {\n";
    for (const qs::PageText& text : qs::page_texts())
        out << "  " << text.name << ": " << ts_literal(text.text) << ",\n";
    out << "} as const;\n";
    if (argc < 2) {
        std::cout << out.str();
        return 0;
    }
    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    return file.good() ? 0 : 1;
}
