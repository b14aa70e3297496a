#include "commands/memory_packs/embedded_pack_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs {
namespace {

const EmbeddedPackEntry* child(const EmbeddedPackEntry& folder, std::string_view path) {
    for (const auto& e : folder.entries)
        if (e.path == path) return &e;
    return nullptr;
}

TEST(EmbeddedPackTree, ChildrenComeInByteOrderWithTheirBytesUnchanged) {
    const EmbeddedPackEntry& root = embedded_pack_root();
    ASSERT_EQ(root.kind, EmbeddedPackKind::Folder);
    std::vector<std::string> top;
    for (const auto& e : root.entries) top.emplace_back(e.path);
    EXPECT_EQ(top, (std::vector<std::string>{"_AUTHORING.md", "alpha-kit", "brand-kit", "dots-kit"}));

    const EmbeddedPackEntry* kit = child(root, "alpha-kit");
    ASSERT_TRUE(kit);
    std::vector<std::string> names;
    for (const auto& e : kit->entries) names.emplace_back(e.path);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha-kit/.cache", "alpha-kit/.hidden.md", "alpha-kit/README.MD",
                                               "alpha-kit/_drafts", "alpha-kit/_private.md",
                                               "alpha-kit/alpha-kit-coach.md", "alpha-kit/md", "alpha-kit/notes",
                                               "alpha-kit/notes.txt", "alpha-kit/start-here.md"}));

    const EmbeddedPackEntry* coach = child(*kit, "alpha-kit/alpha-kit-coach.md");
    ASSERT_TRUE(coach);
    EXPECT_EQ(coach->kind, EmbeddedPackKind::File);
    EXPECT_TRUE(coach->contents.starts_with("---\r\ntype: master\r\n"));
    EXPECT_TRUE(coach->contents.ends_with("one question at a time.\r\n"));
    const EmbeddedPackEntry* start = child(*kit, "alpha-kit/start-here.md");
    ASSERT_TRUE(start);
    EXPECT_NE(start->contents.find("Start here \xE2\x80\x94 Alpha"), std::string_view::npos);

    const EmbeddedPackEntry* sub = child(*kit, "alpha-kit/notes");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->kind, EmbeddedPackKind::Folder);
    ASSERT_EQ(sub->entries.size(), 1u);
    EXPECT_EQ(sub->entries[0].path, "alpha-kit/notes/deep.md");
    EXPECT_EQ(sub->entries[0].contents, "# Deep note\n\nLF line breaks.\n");
}

}  // namespace
}  // namespace qs
