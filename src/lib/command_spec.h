#pragma once
// The declared shape of every command: argument keys and kinds in decoding order,
// the result kind and whether it runs as a task.
#include <span>
#include <string_view>

namespace qs {

enum class ArgKind { Text, OptText, OptCount, Flag, OptFlag, TextList, RecordList, Record, App };
enum class ResultKind { None, Flag, Text, OptText, Count, Id, List, Record };

struct ArgSpec {
    std::string_view key;
    ArgKind kind;
    std::string_view record = {};  // record name for Record and RecordList
};

struct CommandSpec {
    std::string_view name;
    std::span<const ArgSpec> args;
    ResultKind result;
    bool async = false;
};

// All declared commands, in the order of the table.
std::span<const CommandSpec> command_specs();
const CommandSpec* find_command_spec(std::string_view name);

}  // namespace qs
