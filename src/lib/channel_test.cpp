/*
 * Tests the command channel from both ends. The first group sends whole calls through the test
 * harness and compares the exact error texts. The next checks the command table and binds small
 * bodies to real command names in local tables, to see arguments decoded, results written and
 * mismatched shapes refused. The rest covers how records, numbers and text that is not UTF-8 are
 * turned into JSON. Local tables keep these bindings apart from the program's own, and their
 * bodies must fit the declared shape of the command they borrow.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "lib/command_binding.h"
#include "lib/command_spec.h"
#include "testing/command_harness.h"

namespace qs {
namespace {

using testing::call;

// One call and the error text it must give. A null message means that only the routing is checked,
// not the outcome.
struct DecodeCase {
    const char* command;
    const char* args;  // JSON text of the argument value
    const char* message;
};

// Every reason text of argument decoding, and the rule that the first failing argument in
// declared order is the one named.
TEST(CommandChannel, DecodingFailuresNameTheFirstBadArgument) {
    // Matching of keys is exact, so "VaultRoot" counts as a missing vaultRoot, and so does a null
    // argument value. For limit, -1 and 4294967296 (one past the largest 32-bit value) are
    // integers out of range and read "invalid value", while 2.5 and "5" are of the wrong kind and
    // read "invalid type". Where relativePath and content are both wrong, relativePath is named,
    // because it is declared first.
    const DecodeCase cases[] = {
        {"list_vault_entries", "{}",
         "invalid args `vaultRoot` for command `list_vault_entries`: command list_vault_entries missing required key "
         "vaultRoot"},
        {"list_vault_entries", "null",
         "invalid args `vaultRoot` for command `list_vault_entries`: command list_vault_entries missing required key "
         "vaultRoot"},
        {"list_vault_entries", R"({"vaultRoot":null})",
         "invalid args `vaultRoot` for command `list_vault_entries`: invalid type: null, expected a string"},
        {"list_vault_entries", R"({"vaultRoot":5})",
         "invalid args `vaultRoot` for command `list_vault_entries`: invalid type: integer `5`, expected a string"},
        {"list_vault_entries", R"({"vaultRoot":[1]})",
         "invalid args `vaultRoot` for command `list_vault_entries`: invalid type: sequence, expected a string"},
        {"list_vault_entries", R"({"vaultRoot":{}})",
         "invalid args `vaultRoot` for command `list_vault_entries`: invalid type: map, expected a string"},
        {"list_vault_entries", R"({"VaultRoot":"/x"})",
         "invalid args `vaultRoot` for command `list_vault_entries`: command list_vault_entries missing required key "
         "vaultRoot"},
        {"write_vault_markdown_file", R"({"content":"x"})",
         "invalid args `vaultRoot` for command `write_vault_markdown_file`: command write_vault_markdown_file missing "
         "required key vaultRoot"},
        {"write_vault_markdown_file", R"({"vaultRoot":"/v","relativePath":true,"content":1})",
         "invalid args `relativePath` for command `write_vault_markdown_file`: invalid type: boolean `true`, expected a "
         "string"},
        {"set_vault_markdown_searchable", R"({"vaultRoot":"/v","relativePath":"a.md"})",
         "invalid args `searchable` for command `set_vault_markdown_searchable`: command set_vault_markdown_searchable "
         "missing required key searchable"},
        {"set_vault_markdown_searchable", R"({"vaultRoot":"/v","relativePath":"a.md","searchable":1})",
         "invalid args `searchable` for command `set_vault_markdown_searchable`: invalid type: integer `1`, expected a "
         "boolean"},
        {"set_vault_markdown_searchable", R"({"vaultRoot":"/v","relativePath":"a.md","searchable":"true"})",
         "invalid args `searchable` for command `set_vault_markdown_searchable`: invalid type: string \"true\", "
         "expected a boolean"},
        {"search_vault_by_keyword_frequency", R"({"vaultRoot":"/v","query":"a","limit":-1})",
         "invalid args `limit` for command `search_vault_by_keyword_frequency`: invalid value: integer `-1`, expected "
         "u32"},
        {"search_vault_by_keyword_frequency", R"({"vaultRoot":"/v","query":"a","limit":4294967296})",
         "invalid args `limit` for command `search_vault_by_keyword_frequency`: invalid value: integer `4294967296`, "
         "expected u32"},
        {"search_vault_by_keyword_frequency", R"({"vaultRoot":"/v","query":"a","limit":2.5})",
         "invalid args `limit` for command `search_vault_by_keyword_frequency`: invalid type: floating point `2.5`, "
         "expected u32"},
        {"search_vault_by_keyword_frequency", R"({"vaultRoot":"/v","query":"a","limit":"5"})",
         "invalid args `limit` for command `search_vault_by_keyword_frequency`: invalid type: string \"5\", expected "
         "u32"},
        {"import_external_markdown_files", R"({"vaultRoot":"/v","destParentRelative":"","sourcePaths":"a"})",
         "invalid args `sourcePaths` for command `import_external_markdown_files`: invalid type: string \"a\", "
         "expected a sequence"},
        {"import_external_markdown_files", R"({"vaultRoot":"/v","destParentRelative":"","sourcePaths":["a",2]})",
         "invalid args `sourcePaths` for command `import_external_markdown_files`: invalid type: integer `2`, expected "
         "a string"},
        {"import_pasted_markdown_files", R"({"vaultRoot":"/v","destParentRelative":"","files":[1]})",
         "invalid args `files` for command `import_pasted_markdown_files`: invalid type: integer `1`, expected struct "
         "PastedMarkdownFile"},
        {"chat_history_set_workspace", R"({"payload":"x"})",
         "invalid args `payload` for command `chat_history_set_workspace`: invalid type: string \"x\", expected struct "
         "ChatHistoryWorkspaceIn"},
        {"insert_vault_taxonomy_category", R"({"vaultRoot":"/v","label":"L","rolePrompt":3,"tagsJson":"[]"})",
         "invalid args `rolePrompt` for command `insert_vault_taxonomy_category`: invalid type: integer `3`, expected "
         "a string"},
        {"install_embedded_memory_pack", R"({"vaultRoot":"/v","packId":"p","forceReinstall":"yes"})",
         "invalid args `forceReinstall` for command `install_embedded_memory_pack`: invalid type: string \"yes\", "
         "expected a boolean"},
        {"extract_pdf_plain_text_from_path", "{}",
         "invalid args `absolutePath` for command `extract_pdf_plain_text_from_path`: command "
         "extract_pdf_plain_text_from_path missing required key absolutePath"},
        {"read_vault_markdown_file", R"({"vaultRoot":"a\"b\\c\n","relativePath":7})",
         "invalid args `relativePath` for command `read_vault_markdown_file`: invalid type: integer `7`, expected a "
         "string"},
        {"vault_root_is_accessible", R"({"vaultRoot":"a\"b\n"})", nullptr},
    };
    for (const auto& c : cases) {
        // Names the row in any failure below, since the rows share the same assertions.
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        auto answer = call(c.command, Json::parse(c.args));
        // A call that was not handled has no answer to compare, so the test stops here.
        ASSERT_TRUE(answer.handled);
        // The last row passes a root with an escaped quote and newline. Its result is left to the
        // body, so only the fact that the call was routed is asserted.
        if (!c.message) continue;
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.message(), c.message);
    }
}

TEST(CommandChannel, StringsInReasonsUseJsonEscapes) {
    // The list holds a string, but the decoder wants text and not a sequence, so this call has to
    // fail as well; that is asserted at the end.
    auto answer = call("list_vault_entries", Json::parse(R"({"vaultRoot":["x"]})"));
    auto answer2 = call("set_vault_markdown_searchable",
                        Json{{"vaultRoot", "/v"}, {"relativePath", "a"}, {"searchable", "q\"\\\n\x01"}});
    EXPECT_EQ(answer2.message(),
              "invalid args `searchable` for command `set_vault_markdown_searchable`: invalid type: string "
              "\"q\\\"\\\\\\n\\u0001\", expected a boolean");
    EXPECT_FALSE(answer.ok);
}

TEST(CommandChannel, BytesPayloadIsRefusedForTheFirstKey) {
    // The argument value is null here too, yet the reason speaks of the bytes payload and not of a
    // missing key, so the payload flag has to be tested before the key is looked up.
    auto answer = call("read_vault_markdown_file", Json(), {}, true);
    EXPECT_EQ(answer.message(),
              "invalid args `vaultRoot` for command `read_vault_markdown_file`: command read_vault_markdown_file "
              "expected a value for key vaultRoot but the IPC call used a bytes payload");
}

TEST(CommandChannel, UnknownNamesAreNotHandled) {
    // Names are compared whole and with case: the list has a changed capital, a trailing space, a
    // shortened name, the empty name, a shell plugin's name, one letter too few and one character
    // too many. None may fall back to a near match.
    for (const char* name : {"List_vault_entries", "list_vault_entries ", "list_vault", "", "plugin:window|close",
                             "prepare_vaul", "chat_history_replace_session_context_paths_"}) {
        EXPECT_FALSE(call(name).handled) << name;
    }
}

TEST(CommandTable, DeclaresUniqueCommandsEachWithABodyAndFourAsync) {
    auto specs = command_specs();
    // An empty table would satisfy the comparisons of sizes below without proving anything.
    ASSERT_FALSE(specs.empty());
    // Every declared command is bound, and a body can only be bound to a declared one.
    EXPECT_EQ(command_bodies().size(), specs.size());
    // The set drops repeated names, so a size equal to the table's means that no name is declared
    // twice.
    std::set<std::string_view> names;
    // Keeps the table's order, so the comparison at the end fails when the asynchronous commands
    // are reordered as well as when one is added or removed.
    std::vector<std::string_view> async;
    for (const auto& s : specs) {
        names.insert(s.name);
        if (s.async) async.push_back(s.name);
        // "prepare_vault" has exactly 13 characters. A new command with a shorter name, or one
        // longer than 42, needs these bounds changed.
        EXPECT_GE(s.name.size(), 13u);
        EXPECT_LE(s.name.size(), 42u);
    }
    EXPECT_EQ(names.size(), specs.size());
    EXPECT_EQ(async,
              (std::vector<std::string_view>{"pick_vault_folder", "extract_pdf_plain_text_from_path",
                                             "extract_pdf_plain_text_from_bytes", "download_and_install_memory_pack"}));
}

TEST(CommandTable, EveryBuiltBodyMatchesItsDeclaredShape) {
    // Building the table checks each body's parameter kinds against the declaration.
    EXPECT_NO_THROW(command_bodies());
}

// Binding a typed body: arguments arrive decoded in declared order, results are written by kind.
Result<std::string> echo_body(const std::string& a, const std::string& b, const std::optional<std::uint32_t>& n) {
    // The bars show which argument landed where, and "none" keeps an absent number apart from 0.
    return a + "|" + b + "|" + (n ? std::to_string(*n) : "none");
}
// Takes a single text argument so that it fits the shape of list_vault_entries; the argument
// itself is ignored.
Result<double> nan_score(const std::string&) { return std::nan(""); }

TEST(BodyBinding, DecodesInOrderAndChecksShape) {
    BodyTable table;
    table.bind("search_vault_by_keyword_frequency", &echo_body);
    const BoundBody* body = table.find("search_vault_by_keyword_frequency");
    // The pointer is dereferenced below, so a missing body must end the test here.
    ASSERT_NE(body, nullptr);
    // A named object, because CallInput holds a reference to it and not a copy.
    AppHandle app;
    // The keys stand in another order than the declaration, so "v|q|none" proves that arguments
    // are found by key and passed in declared order. A null limit arrives as an empty optional,
    // and the undeclared key "extra" is ignored.
    Json args = {{"query", "q"}, {"vaultRoot", "v"}, {"limit", nullptr}, {"extra", 1}};
    Reply r = body->invoke(CallInput{"search_vault_by_keyword_frequency", args, false, app});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.json, "\"v|q|none\"");
    // Zero is a value and not an absence, so the result ends in 0 instead of "none".
    Json args0 = {{"query", "q"}, {"vaultRoot", "v"}, {"limit", 0}};
    EXPECT_EQ(body->invoke(CallInput{"search_vault_by_keyword_frequency", args0, false, app}).json, "\"v|q|0\"");

    // The declared arguments of this command are not two texts and an optional count, so the shape
    // check throws.
    EXPECT_THROW(table.bind("write_vault_markdown_file", &echo_body), std::logic_error);
    // With no declaration under this name the check has nothing to compare with, and throws before
    // it looks at the kinds.
    EXPECT_THROW(table.bind("no_such_command", &nan_score), std::logic_error);
    // The table still accepts a valid binding after the two refused ones.
    table.bind("list_vault_entries", &nan_score);
    Json v = {{"vaultRoot", "x"}};
    // JSON has no NaN, so the score is written as null.
    EXPECT_EQ(table.find("list_vault_entries")->invoke(CallInput{"list_vault_entries", v, false, app}).json, "null");
}

// Records of the tests' own, described as the program's are; as the records of any namespace
// below qs, they take in its JSON conversion.
using qs::to_json;
// The smallest record with a field list. It serves below as a list item and as an optional member,
// to test nested records.
struct TestItem {
    static constexpr std::string_view record_name = "TestItem";
    std::string name;
    bool open = false;
    // The order of this tuple is the order of the keys in the JSON text.
    static auto members() {
        return std::tuple{record_field("name", &TestItem::name), record_field("open", &TestItem::open)};
    }
};
// Mixes texts, numbers, lists, nested records and both sorts of optional field, so that one record
// exercises the different ways a field is written.
struct TestReply {
    static constexpr std::string_view record_name = "TestReply";
    std::string path;
    std::optional<std::string> title;
    std::optional<std::string> status;
    std::optional<bool> searchable;
    std::int64_t at = 0;
    double score = 0;
    std::vector<std::string> tags;
    std::vector<TestItem> items;
    std::optional<TestItem> first;
    static auto members() {
        using R = TestReply;
        // An empty title is written as null, whereas status and searchable disappear with their
        // keys when they are empty. The expected texts and the list of shapes below depend on this
        // order.
        return std::tuple{record_field("path", &R::path),
                          record_field("title", &R::title),
                          record_field_or_omitted("status", &R::status),
                          record_field_or_omitted("searchable", &R::searchable),
                          record_field("at", &R::at),
                          record_field("score", &R::score),
                          record_field("tags", &R::tags),
                          record_field("items", &R::items),
                          record_field("first", &R::first)};
    }
};

// A reply record is written from its field list alone: keys in field order, an empty optional
// null or, where its field says so, left out.
TEST(RecordReply, IsWrittenFromItsFieldList) {
    // The first record is all defaults: title and first are null, status and searchable are
    // missing, and the score keeps its decimal point as 0.0. In the second, searchable is false
    // and still written, because only an empty optional is left out, and the NaN score becomes
    // null.
    const std::pair<TestReply, const char*> cases[] = {
        {TestReply{}, R"({"path":"","title":null,"at":0,"score":0.0,"tags":[],"items":[],"first":null})"},
        {TestReply{"a.md",
                   "A",
                   "draft",
                   false,
                   -3,
                   std::nan(""),
                   {"x", "y"},
                   {{"i", true}, {"j", false}},
                   TestItem{"f", true}},
         R"({"path":"a.md","title":"A","status":"draft","searchable":false,"at":-3,"score":null,"tags":["x","y"],)"
         R"("items":[{"name":"i","open":true},{"name":"j","open":false}],"first":{"name":"f","open":true}})"},
    };
    // Both routes, to_reply_json and plain conversion to Json, must give the same text, so a
    // record nested in other JSON looks just like one answered directly.
    for (const auto& [record, text] : cases) {
        EXPECT_EQ(json_text(to_reply_json(record)), text);
        Json converted = record;  // the same writer wherever a record becomes JSON
        EXPECT_EQ(json_text(converted), text);
    }
}

TEST(RecordReply, ShapeNamesEachFieldItsTypeAndPresence) {
    const Shape& shape = shape_of<TestReply>();
    // The fields are read next and belong to a record shape, so any other kind stops the test.
    ASSERT_EQ(shape.kind, ShapeKind::Record);
    EXPECT_EQ(shape.record_name, "TestReply");
    std::vector<std::tuple<std::string_view, ShapeKind, FieldPresence>> fields;
    // Reduces each field to key, kind and presence, so that a single comparison covers names,
    // types and order.
    for (const FieldShape& f : shape.fields) fields.emplace_back(f.key, f.shape->kind, f.presence);
    using enum ShapeKind;
    // Optional together with Required means that the key is always written, with null for an empty
    // value; OmittedWhenNone means that the key itself may be absent. The kind is only the outer
    // one: items is a List, and what it holds is checked through its element below.
    const std::vector<std::tuple<std::string_view, ShapeKind, FieldPresence>> expected = {
        {"path", Text, FieldPresence::Required},
        {"title", Optional, FieldPresence::Required},
        {"status", Optional, FieldPresence::OmittedWhenNone},
        {"searchable", Optional, FieldPresence::OmittedWhenNone},
        {"at", Number, FieldPresence::Required},
        {"score", Number, FieldPresence::Required},
        {"tags", List, FieldPresence::Required},
        {"items", List, FieldPresence::Required},
        {"first", Optional, FieldPresence::Required},
    };
    EXPECT_EQ(fields, expected);
    // Positions 7 and 8 are items and first, counted from zero; a field added before them moves
    // both.
    EXPECT_EQ(shape.fields[7].shape->element->record_name, "TestItem");
    // Compares addresses and not contents: shape_of must hand out one shared shape for a type,
    // which other code can then recognise by its pointer.
    EXPECT_EQ(shape.fields[8].shape->element, &shape_of<TestItem>());
}

// A valid record under another name than the declared ChatHistoryWorkspaceIn, so that the name
// alone can give the mismatch away.
struct OtherWorkspace {
    static constexpr std::string_view record_name = "OtherWorkspace";
    std::vector<std::string> tab_session_ids;
    static auto members() { return std::tuple{record_field("tabSessionIds", &OtherWorkspace::tab_session_ids)}; }
};
// Its parameters are an application handle and one record. The handle is supplied by the channel
// and not read from the page's arguments.
Status takes_other_workspace(AppHandle, const OtherWorkspace&) { return ok_status(); }
// Covers the list form: the record name has to be checked for the items of a list too.
Status takes_items(const std::string&, const std::vector<TestItem>&) { return ok_status(); }
Result<TestReply> answers_record(const std::string&) { return TestReply{}; }

// The table names the record each record argument is; a body that reads another one is refused
// when it is bound. What a body answers is kept for the page's types.
TEST(BodyBinding, RefusesAnotherRecordThanDeclared) {
    BodyTable table;
    EXPECT_THROW(table.bind("chat_history_set_workspace", &takes_other_workspace), std::logic_error);
    EXPECT_THROW(table.bind("set_vault_document_embeddings", &takes_items), std::logic_error);
    // A refused binding must leave no entry behind, otherwise a later lookup would find a body
    // that reads the wrong record.
    EXPECT_EQ(table.size(), 0u);
    table.bind("prepare_vault", &answers_record);
    // Comparing pointers is enough here because a type has a single shape object.
    EXPECT_EQ(table.find("prepare_vault")->reply_shape, &shape_of<TestReply>());
}

// A reply type that writes itself, without a field list, is answered as it writes itself and
// typed for the page as a plain object.
struct SelfWritten {
    // With no record_name and no members(), there is no field list to write from, which leaves the
    // to_json below as the only description of its JSON.
    std::string text;
};
// Found by argument-dependent lookup, so it must stay in the same namespace as SelfWritten. The
// key "said" differs from the member's name, which shows in the result that this function was
// used.
void to_json(Json& out, const SelfWritten& v) { out = Json{{"said", v.text}}; }
Result<SelfWritten> answers_self_written(const std::string& root) { return SelfWritten{root}; }

TEST(BodyBinding, AnswersAReplyThatWritesItself) {
    BodyTable table;
    table.bind("prepare_vault", &answers_self_written);
    const BoundBody* body = table.find("prepare_vault");
    // Nothing is known about the members of such a reply, so its shape is Opaque and not Record.
    EXPECT_EQ(body->reply_shape->kind, ShapeKind::Opaque);
    AppHandle app;
    Json args = {{"vaultRoot", "v"}};
    // The root "v" travels through the decoder into the record and out again under "said".
    EXPECT_EQ(body->invoke(CallInput{"prepare_vault", args, false, app}).json, R"({"said":"v"})");
}

// Stands in for a body whose allocation fails; nothing is really allocated. It has the same
// signature as the next one, so one loop can bind either.
Result<std::string> out_of_memory(const std::string&) { throw std::bad_alloc(); }
Result<std::string> over_max_size(const std::string&) {
    std::string text;
    // One more than max_size is refused by the string itself before any memory is requested, so
    // the test costs nothing.
    text.resize(text.max_size() + 1);  // throws std::length_error, as any too-long string does
    return text;
}

// A body whose memory runs out answers the call with an error; the program goes on, and the
// same body answers the next call again.
TEST(BodyBinding, ASecondBodyForOneCommandIsRefused) {
    BodyTable table;
    table.bind("search_vault_by_keyword_frequency", &echo_body);
    // Even the very same function is refused the second time: a name is bound once, and a repeat
    // throws instead of replacing the first body.
    EXPECT_THROW(table.bind("search_vault_by_keyword_frequency", &echo_body), std::logic_error);
    // The first binding survives the refusal.
    EXPECT_EQ(table.size(), 1u);
}

TEST(BodyBinding, AllocationFailuresAreAnsweredAsErrors) {
    AppHandle app;
    Json args = {{"vaultRoot", "v"}};
    for (auto body : {&out_of_memory, &over_max_size}) {
        // A new table for each body, because both use the same command name and a name can be
        // bound only once.
        BodyTable table;
        table.bind("list_vault_entries", body);
        // The second round shows that a failure leaves the table and the body usable.
        for (int i = 0; i < 2; ++i) {
            Reply r = table.find("list_vault_entries")->invoke(CallInput{"list_vault_entries", args, false, app});
            EXPECT_FALSE(r.ok);
            // The quotes belong to the reply, since an error message travels as a JSON string.
            EXPECT_EQ(r.json, "\"Not enough memory to finish this command.\"");
        }
    }
}

TEST(JsonText, ScoresUseShortestRoundTripText) {
    // The shortest digits that read back as the same double are used, so 0.1 stays "0.1". A whole
    // number keeps ".0", which tells it apart from an integer, and exponents have at least two
    // digits, as in "1e-07".
    const std::pair<double, const char*> cases[] = {
        {0.1, "0.1"},    {1.0, "1.0"},    {-2.0, "-2.0"}, {0.7697224577336219, "0.7697224577336219"},
        {1e-7, "1e-07"}, {1e21, "1e+21"}, {0.99, "0.99"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(json_text(Json(value)), text) << text;
    // Infinity has no JSON form either and becomes null, like NaN.
    EXPECT_EQ(json_text(Json(std::numeric_limits<double>::infinity())), "null");
    // Keys stay in the order of insertion, "b" before "a", and a NaN inside an object is replaced
    // just as one at the top is.
    EXPECT_EQ(json_text(Json{{"b", 1}, {"a", std::nan("")}}), R"({"b":1,"a":null})");
    // An integer is written without a decimal point.
    EXPECT_EQ(json_text(Json(std::int64_t{-5})), "-5");
}

// What reaches the page is always UTF-8 text: invalid bytes in a value become U+FFFD, and a
// message quotes them escaped.
TEST(JsonText, NeverCarriesBytesThatAreNotUtf8) {
    // Each row gives the raw text, its JSON as a value and its JSON as an error message. A
    // sequence cut short, E2 82, becomes one U+FFFD, but ED A0 80, an encoded surrogate, becomes
    // three, one for each byte. The last row is valid UTF-8 and only has its newline escaped. The
    // first row's literals are split because a following b would be read as part of the
    // hexadecimal escape.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\"",
         "\"a\\\\xFFb\""},
        {"\xC3", "\"\xEF\xBF\xBD\"", "\"\\\\xC3\""},
        {"\xE2\x82", "\"\xEF\xBF\xBD\"", "\"\\\\xE2\\\\x82\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", "\"\\\\xED\\\\xA0\\\\x80\""},
        {"\xC3\xA9\n", "\"\xC3\xA9\\n\"", "\"\xC3\xA9\\n\""},
    };
    for (const auto& [text, value, message] : cases) {
        EXPECT_EQ(json_text(Json(text)), value);
        // Object keys are cleaned in the same way as values.
        EXPECT_EQ(json_text(Json{{text, 1}}), "{" + value + ":1}");
        // The message keeps the original byte readable: FF is first written as \xFF, and JSON then
        // doubles the backslash.
        EXPECT_EQ(error_reply(text).json, message);
    }
}

}  // namespace
}  // namespace qs
