// Checks the compiled-in pack tree against the plan kept beside this test: the tree's shape,
// and every note's line endings, front matter and title as the installer will copy them.
#include "commands/memory_packs/embedded_pack_tree.h"
#include "commands/vault/master/master_documents.h"
#include "commands/vault_files/front_matter.h"
#include "commands/vault_index/note_indexing.h"
#include "support/json.h"
#include "support/yaml_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qs {
namespace {

struct PlannedPack {
    std::string id;
    std::string style;  // "kit" (kit-style notes, CRLF) or "samples" (vault-style notes, LF)
    std::size_t files;
    std::size_t bytes;
    std::string category;
};

struct Plan {
    std::vector<PlannedPack> packs;
    std::map<std::string, std::string> kit_style_samples;  // path -> category
    std::vector<std::string> fixed_files;
};

const Plan& plan() {
    static const Plan loaded = [] {
        std::ifstream in(std::string(QS_SOURCE_DIR) + "/src/commands/memory_packs/layout/pack_plan.json");
        std::stringstream text;
        text << in.rdbuf();
        const Json json = Json::parse(text.str());
        Plan p;
        for (const auto& pack : json.at("packs"))
            p.packs.push_back(
                {pack.at("id"), pack.at("style"), pack.at("files"), pack.at("bytes"), pack.at("category")});
        for (const auto& note : json.at("kitStyleSamples")) p.kit_style_samples[note.at("path")] = note.at("category");
        for (const auto& path : json.at("fixedFiles")) p.fixed_files.push_back(path);
        return p;
    }();
    return loaded;
}

std::string_view name_of(const EmbeddedPackEntry& entry) {
    const auto slash = entry.path.rfind('/');
    return slash == std::string_view::npos ? entry.path : entry.path.substr(slash + 1);
}

const EmbeddedPackEntry* find_child(const EmbeddedPackEntry& folder, std::string_view name) {
    for (const auto& e : folder.entries)
        if (name_of(e) == name) return &e;
    return nullptr;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// Every LF preceded by CR, and no CR elsewhere.
bool crlf_only(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
        if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')) return false;
    }
    return ends_with(s, "\r\n");
}

std::string trim(std::string_view s) {
    const auto ws = " \t\r\n";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(ws) - b + 1));
}

// What the chat start measures of an output note: the text left without front matter and HTML
// comments, in UTF-16 code units.
std::size_t substantial_length(std::string_view note) {
    std::string body(note);
    if (auto split = split_front_matter(note)) body = split->body;
    std::string rest = trim(body);
    for (std::size_t at; (at = rest.find("<!--")) != std::string::npos;) {
        const auto end = rest.find("-->", at);
        rest.erase(at, end == std::string::npos ? std::string::npos : end + 3 - at);
    }
    rest = trim(rest);
    std::size_t units = 0;
    for (unsigned char c : rest) {
        if ((c & 0xC0) != 0x80) ++units;  // a lead byte starts one code point
        if (c >= 0xF0) ++units;           // beyond the basic plane: a surrogate pair
    }
    return units;
}

enum class Role { Coach, Start, Output, Reference, Worksheet, Other };

Role role_of(std::string_view pack, std::string_view name) {
    if (name == std::string(pack) + "-coach.md" || name == "recipe-helper.md") return Role::Coach;
    if (name == "start-here.md") return Role::Start;
    if (starts_with(name, "output-") || ends_with(name, "-output-template.md")) return Role::Output;
    if (starts_with(name, "reference-")) return Role::Reference;
    if (starts_with(name, "my-") && ends_with(name, "-worksheet.md")) return Role::Worksheet;
    return Role::Other;
}

std::vector<std::string> keys_of(const YamlValue& mapping) {
    std::vector<std::string> keys;
    for (const auto& e : mapping.entries()) keys.push_back(e.key.as_text());
    return keys;
}

std::string text_of(const YamlValue& mapping, std::string_view key) {
    const YamlValue* v = mapping.find(key);
    return v && v->is_text() ? v->as_text() : std::string("<not a text>");
}

// Kit-style note: CRLF, keys in the fixed order with text values and searchable true, the title
// shaped by the note's role and repeated by the first heading.
void check_kit_note(std::string_view pack, std::string_view name, std::string_view bytes, const std::string& category) {
    SCOPED_TRACE(std::string(pack) + "/" + std::string(name));
    EXPECT_TRUE(crlf_only(bytes)) << "kit notes use CRLF only";
    auto split = split_front_matter(bytes);
    ASSERT_TRUE(split.has_value());
    auto yaml = read_yaml(split->yaml);
    ASSERT_TRUE(yaml.ok()) << yaml.error();
    ASSERT_TRUE(yaml->is_mapping());
    const Role role = role_of(pack, name);
    const std::vector<std::string> want =
        role == Role::Coach ? std::vector<std::string>{"type", "status", "title", "category", "tags", "searchable"}
                            : std::vector<std::string>{"type", "title", "category", "tags", "searchable"};
    EXPECT_EQ(keys_of(*yaml), want);
    EXPECT_EQ(text_of(*yaml, "type"), role == Role::Coach ? "master" : "note");
    if (role == Role::Coach) {
        EXPECT_EQ(text_of(*yaml, "status"), "current");
    }
    EXPECT_EQ(text_of(*yaml, "category"), category);
    EXPECT_EQ(master_key_from_yaml(*yaml), category);
    EXPECT_NE(text_of(*yaml, "tags"), "<not a text>");
    const YamlValue* searchable = yaml->find("searchable");
    ASSERT_TRUE(searchable);
    EXPECT_EQ(searchable->kind(), YamlValue::Kind::Bool);
    EXPECT_TRUE(searchable->as_bool());
    auto metadata = build_metadata_json(bytes);
    ASSERT_TRUE(metadata.ok());
    EXPECT_TRUE(metadata_is_searchable(*metadata));

    const std::string title = text_of(*yaml, "title");
    switch (role) {
        case Role::Start: EXPECT_TRUE(starts_with(title, "Start here \xE2\x80\x94 ")) << title; break;
        case Role::Output: EXPECT_TRUE(ends_with(title, " \xE2\x80\x94 output template")) << title; break;
        case Role::Reference: EXPECT_TRUE(ends_with(title, " (reference)")) << title; break;
        case Role::Worksheet: EXPECT_TRUE(starts_with(title, "My ")) << title; break;
        default: break;
    }
    EXPECT_TRUE(starts_with(split->body, "# " + title + "\r\n")) << "the body opens with the title as its heading";
    if (role == Role::Output) {
        EXPECT_GT(substantial_length(bytes), 120u) << "an installed template counts as filled";
    }
}

// Vault-style sample note: LF, keys in alphabetical order, tags a list of texts.
void check_sample_note(std::string_view pack, std::string_view name, std::string_view bytes,
                       const std::string& category) {
    SCOPED_TRACE(std::string(pack) + "/" + std::string(name));
    EXPECT_EQ(bytes.find('\r'), std::string_view::npos) << "sample notes use LF only";
    EXPECT_TRUE(ends_with(bytes, "\n"));
    auto split = split_front_matter(bytes);
    ASSERT_TRUE(split.has_value());
    auto yaml = read_yaml(split->yaml);
    ASSERT_TRUE(yaml.ok()) << yaml.error();
    EXPECT_EQ(keys_of(*yaml), (std::vector<std::string>{"category", "date", "source", "tags", "title", "type"}));
    EXPECT_EQ(text_of(*yaml, "category"), category);
    EXPECT_TRUE(std::regex_match(text_of(*yaml, "date"), std::regex("\\d{4}-\\d{2}-\\d{2}")));
    EXPECT_EQ(text_of(*yaml, "source"), "manual");
    EXPECT_EQ(text_of(*yaml, "type"), "note");
    const YamlValue* tags = yaml->find("tags");
    ASSERT_TRUE(tags && tags->kind() == YamlValue::Kind::Sequence);
    EXPECT_FALSE(tags->items().empty());
    for (const auto& tag : tags->items()) EXPECT_TRUE(tag.is_text());
    EXPECT_TRUE(starts_with(split->body, "# " + text_of(*yaml, "title") + "\n"));
}

TEST(PackTreeLayout, RootHoldsTheAuthoringNotesAndOneFolderPerPlannedPack) {
    const EmbeddedPackEntry& root = embedded_pack_root();
    std::vector<std::string> want{"_AUTHORING.md"};
    for (const auto& p : plan().packs) want.push_back(p.id);
    std::sort(want.begin(), want.end());
    std::vector<std::string> got;
    for (const auto& e : root.entries) got.emplace_back(e.path);
    EXPECT_EQ(got, want);

    const EmbeddedPackEntry* authoring = find_child(root, "_AUTHORING.md");
    ASSERT_TRUE(authoring);
    EXPECT_EQ(authoring->kind, EmbeddedPackKind::File);
    EXPECT_FALSE(starts_with(authoring->contents, "---")) << "the authoring rules carry no front matter";
    EXPECT_EQ(authoring->contents.find('\r'), std::string_view::npos);
}

TEST(PackTreeLayout, EachPackHasItsPlannedFilesNamesAndSize) {
    const EmbeddedPackEntry& root = embedded_pack_root();
    const std::regex pack_name("[a-z0-9-]+\\.md");
    for (const auto& p : plan().packs) {
        SCOPED_TRACE(p.id);
        const EmbeddedPackEntry* folder = find_child(root, p.id);
        ASSERT_TRUE(folder && folder->kind == EmbeddedPackKind::Folder);
        EXPECT_EQ(folder->entries.size(), p.files);
        std::size_t bytes = 0;
        std::string previous;
        for (const auto& e : folder->entries) {
            const std::string name(name_of(e));
            EXPECT_EQ(e.kind, EmbeddedPackKind::File) << name;
            EXPECT_EQ(e.path, p.id + "/" + name);
            EXPECT_TRUE(std::regex_match(name, pack_name)) << name;
            EXPECT_EQ(name.find(".."), std::string::npos) << name;
            EXPECT_LT(previous, name) << "names come in ascending byte order";
            previous = name;
            bytes += e.contents.size();
        }
        EXPECT_GE(bytes * 10, p.bytes * 9) << bytes << " bytes";
        EXPECT_LE(bytes * 10, p.bytes * 11) << bytes << " bytes";
    }
}

TEST(PackTreeLayout, NotesFollowTheFrontMatterOfTheirPackKind) {
    const EmbeddedPackEntry& root = embedded_pack_root();
    for (const auto& p : plan().packs) {
        const EmbeddedPackEntry* folder = find_child(root, p.id);
        ASSERT_TRUE(folder);
        for (const auto& e : folder->entries) {
            const auto kit_style = plan().kit_style_samples.find(std::string(e.path));
            if (p.style == "kit") check_kit_note(p.id, name_of(e), e.contents, p.category);
            else if (kit_style != plan().kit_style_samples.end())
                check_kit_note(p.id, name_of(e), e.contents, kit_style->second);
            else check_sample_note(p.id, name_of(e), e.contents, p.category);
        }
    }
}

TEST(PackTreeLayout, EveryCoachIsTheOnlyMasterOfItsCategory) {
    const EmbeddedPackEntry& root = embedded_pack_root();
    std::map<std::string, std::string> master_of;
    for (const auto& folder : root.entries) {
        for (const auto& e : folder.entries) {
            auto split = split_front_matter(e.contents);
            if (!split) continue;
            auto yaml = read_yaml(split->yaml);
            ASSERT_TRUE(yaml.ok()) << e.path;
            if (text_of(*yaml, "type") != "master") continue;
            const auto [at, added] = master_of.emplace(master_key_from_yaml(*yaml), std::string(e.path));
            EXPECT_TRUE(added) << e.path << " and " << at->second << " share a category";
        }
    }
    for (const auto& p : plan().packs)
        if (p.style == "kit") {
            EXPECT_EQ(master_of[p.category], p.id + "/" + p.id + "-coach.md");
        }
}

TEST(PackTreeLayout, FilesTheProgramNamesExistInTheirPacks) {
    const EmbeddedPackEntry& root = embedded_pack_root();
    for (const auto& path : plan().fixed_files) {
        const auto slash = path.find('/');
        const EmbeddedPackEntry* folder = find_child(root, path.substr(0, slash));
        ASSERT_TRUE(folder) << path;
        const EmbeddedPackEntry* file = find_child(*folder, path.substr(slash + 1));
        EXPECT_TRUE(file && file->kind == EmbeddedPackKind::File) << path;
    }
}

}  // namespace
}  // namespace qs
