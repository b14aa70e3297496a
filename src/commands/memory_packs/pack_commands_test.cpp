#include <gtest/gtest.h>

#include <set>

#include "commands/memory_packs/pack_install.h"
#include "testing/vault_call_table.h"
#include "testing/vault_index_rows.h"

namespace qs {
namespace {

using namespace qs::testing;
namespace fs = std::filesystem;

Json install(const char* id, Json force = nullptr) {
    Json a = args({{"vaultRoot", "$ROOT"}, {"packId", id}});
    if (!force.is_null()) a["forceReinstall"] = force;
    return a;
}

Json reply(const char* id, std::vector<std::string> added, int skipped) {
    return Json{{"packId", id}, {"filesAdded", added}, {"filesSkipped", skipped}};
}

const std::vector<std::string> kAlphaAdded = {"Quillstack-packs/alpha-kit/alpha-kit-coach.md",
                                              "Quillstack-packs/alpha-kit/notes/deep.md",
                                              "Quillstack-packs/alpha-kit/start-here.md"};

void install_alpha(const TempVault& v) {
    auto answer = call("install_embedded_memory_pack", with_root(install("alpha-kit"), v.root()));
    ASSERT_TRUE(answer.ok) << answer.text;
}

std::set<std::string> row_ids(const TempVault& v) {
    std::set<std::string> ids;
    for (const auto& [id, row] : index_rows(v.root())) ids.insert(id);
    return ids;
}

TEST(EmbeddedPackInstall, IdsAndVault) {
    auto nothing_made = [](const TempVault& v) { EXPECT_FALSE(v.exists("Quillstack-packs")); };
    std::vector<CallCase> cases;
    for (const char* bad : {"_AUTHORING.md", ".hidden", "a/b", "..\\x", "C:", "   ", ""})
        cases.push_back({bad, nullptr, "install_embedded_memory_pack",
                         args({{"vaultRoot", "$ROOT/missing"}, {"packId", bad}}), false, "Invalid pack id",
                         nothing_made});
    cases.push_back({"NUL inside", nullptr, "install_embedded_memory_pack",
                     args({{"vaultRoot", "$ROOT"}, {"packId", std::string("alpha\0kit", 9)}}), false, "Invalid pack id",
                     nothing_made});
    cases.push_back({"empty vault", nullptr, "install_embedded_memory_pack",
                     args({{"vaultRoot", "  "}, {"packId", "alpha-kit"}}), false, "Vault path is empty"});
    cases.push_back({"missing vault", nullptr, "install_embedded_memory_pack",
                     args({{"vaultRoot", "$ROOT/missing"}, {"packId", "alpha-kit"}}), false,
                     "Could not open vault: No such file or directory (os error 2)"});
    cases.push_back({"force as text", nullptr, "install_embedded_memory_pack", install("alpha-kit", "yes"), false,
                     "invalid args `forceReinstall` for command `install_embedded_memory_pack`: invalid type: string "
                     "\"yes\", expected a boolean",
                     nothing_made});
    cases.push_back({"letter case counts", nullptr, "install_embedded_memory_pack", install("Alpha-Kit"), false,
                     "No embedded memory pack 'Alpha-Kit'",
                     [](const TempVault& v) { EXPECT_TRUE(fs::is_directory(v.path("Quillstack-packs/Alpha-Kit"))); }});
    cases.push_back({"a root file is no pack", nullptr, "install_embedded_memory_pack", install("AUTHORING.md"), false,
                     "No embedded memory pack 'AUTHORING.md'"});
    cases.push_back({"a pack folder name taken by a file",
                     [](const TempVault& v) { v.write("Quillstack-packs/alpha-kit", "x"); },
                     "install_embedded_memory_pack", install("alpha-kit"), false,
                     "Could not create pack folder: Not a directory (os error 20)"});
    run_call_table(cases);
}

TEST(EmbeddedPackInstall, InstallReinstallAndForce) {
    auto edited = [](const TempVault& v) {
        install_alpha(v);
        v.write("Quillstack-packs/alpha-kit/start-here.md", "my edit");
        v.write("Quillstack-packs/alpha-kit/mine.md", "my own note");
    };
    run_call_table({
        {"first install, trimmed id, name order, bytes kept", nullptr, "install_embedded_memory_pack",
         install("  alpha-kit\t"), true, reply("alpha-kit", kAlphaAdded, 0),
         [](const TempVault& v) {
             EXPECT_TRUE(
                 v.read("Quillstack-packs/alpha-kit/alpha-kit-coach.md").starts_with("---\r\ntype: master\r\n"));
             for (const char* skipped :
                  {"_private.md", ".hidden.md", "README.MD", "notes.txt", "md", "_drafts", ".cache"})
                 EXPECT_FALSE(v.exists(std::string("Quillstack-packs/alpha-kit/") + skipped)) << skipped;
             std::set<std::string> expected(kAlphaAdded.begin(), kAlphaAdded.end());
             EXPECT_EQ(row_ids(v), expected);
         }},
        {"again without force keeps edits", edited, "install_embedded_memory_pack", install("alpha-kit", nullptr), true,
         reply("alpha-kit", {}, 3),
         [](const TempVault& v) {
             EXPECT_EQ(v.read("Quillstack-packs/alpha-kit/start-here.md"), "my edit");
             EXPECT_TRUE(v.exists("Quillstack-packs/alpha-kit/mine.md"));
         }},
        {"force false is no force", edited, "install_embedded_memory_pack", install("alpha-kit", false), true,
         reply("alpha-kit", {}, 3)},
        {"force replaces everything", edited, "install_embedded_memory_pack", install("alpha-kit", true), true,
         reply("alpha-kit", kAlphaAdded, 0),
         [](const TempVault& v) {
             EXPECT_FALSE(v.exists("Quillstack-packs/alpha-kit/mine.md"));
             EXPECT_NE(v.read("Quillstack-packs/alpha-kit/start-here.md"), "my edit");
         }},
        {"a folder at a note's place is skipped",
         [](const TempVault& v) { v.mkdir("Quillstack-packs/alpha-kit/start-here.md"); },
         "install_embedded_memory_pack", install("alpha-kit"), true,
         reply("alpha-kit", {kAlphaAdded[0], kAlphaAdded[1]}, 1)},
        {"two dots are written, then refused by indexing", nullptr, "install_embedded_memory_pack", install("dots-kit"),
         false, "Invalid path.",
         [](const TempVault& v) {
             EXPECT_TRUE(v.exists("Quillstack-packs/dots-kit/a..b.md"));
             EXPECT_FALSE(v.exists("Quillstack-packs/dots-kit/z.md"));
         }},
    });
}

TEST(EmbeddedPackInstall, LinksNeverLeadOutOfTheVault) {
    auto outside_untouched = [](const TempVault& v) {
        EXPECT_EQ(v.read("outside/keep.md"), "keep");
        EXPECT_FALSE(v.exists("outside/alpha-kit"));
        EXPECT_FALSE(v.exists("outside/start-here.md"));
    };
    auto with_outside = [](const TempVault& v, const char* link) {
        v.mkdir("vault");
        v.write("outside/keep.md", "keep");
        fs::create_directories(v.path(std::string("vault/") + link).parent_path());
        fs::create_directory_symlink(v.path("outside"), v.path(std::string("vault/") + link));
    };
    auto in_vault = [](const char* id, Json force = nullptr) {
        Json a = install(id, force);
        a["vaultRoot"] = "$ROOT/vault";
        return a;
    };
    run_call_table({
        {"packs folder is a link out", [&](const TempVault& v) { with_outside(v, "Quillstack-packs"); },
         "install_embedded_memory_pack", in_vault("alpha-kit"), false,
         "Could not create pack folder: Path escapes the chosen folder.", outside_untouched},
        {"forced: packs folder is a link out", [&](const TempVault& v) { with_outside(v, "Quillstack-packs"); },
         "install_embedded_memory_pack", in_vault("alpha-kit", true), false,
         "Could not remove existing pack folder: Path escapes the chosen folder.", outside_untouched},
        {"pack folder is a link out", [&](const TempVault& v) { with_outside(v, "Quillstack-packs/alpha-kit"); },
         "install_embedded_memory_pack", in_vault("alpha-kit"), false,
         "Could not create pack folder: Path escapes the chosen folder.", outside_untouched},
        {"forced: the link is removed, not what it points at",
         [&](const TempVault& v) { with_outside(v, "Quillstack-packs/alpha-kit"); }, "install_embedded_memory_pack",
         in_vault("alpha-kit", true), true, reply("alpha-kit", kAlphaAdded, 0),
         [&](const TempVault& v) {
             outside_untouched(v);
             EXPECT_FALSE(fs::is_symlink(v.path("vault/Quillstack-packs/alpha-kit")));
         }},
        {"forced: deletion never descends through a link inside",
         [&](const TempVault& v) { with_outside(v, "Quillstack-packs/alpha-kit/notes/elsewhere"); },
         "install_embedded_memory_pack", in_vault("alpha-kit", true), true, reply("alpha-kit", kAlphaAdded, 0),
         outside_untouched},
        {"a note's folder is a link out",
         [&](const TempVault& v) { with_outside(v, "Quillstack-packs/alpha-kit/notes"); },
         "install_embedded_memory_pack", in_vault("alpha-kit"), false,
         "Could not create folder: Path escapes the chosen folder.",
         [](const TempVault& v) { EXPECT_FALSE(v.exists("outside/deep.md")); }},
        {"a note's folder is a link that stays inside the vault: followed",
         [](const TempVault& v) {
             v.mkdir("vault/Quillstack-packs/alpha-kit");
             v.mkdir("vault/elsewhere");
             fs::create_directory_symlink(v.path("vault/elsewhere"), v.path("vault/Quillstack-packs/alpha-kit/notes"));
         },
         "install_embedded_memory_pack", in_vault("alpha-kit"), true, reply("alpha-kit", kAlphaAdded, 0),
         [](const TempVault& v) {
             EXPECT_TRUE(fs::is_regular_file(v.path("vault/elsewhere/deep.md")));
             auto rows = index_rows(v.path("vault").string());
             EXPECT_EQ(rows["Quillstack-packs/alpha-kit/notes/deep.md"].absolute_path,
                       fs::canonical(v.path("vault/elsewhere/deep.md")).string());
         }},
        {"a dangling link at a note counts as skipped and is never written through",
         [](const TempVault& v) {
             v.mkdir("vault/Quillstack-packs/alpha-kit");
             v.mkdir("outside");
             fs::create_symlink(v.path("outside/start-here.md"),
                                v.path("vault/Quillstack-packs/alpha-kit/start-here.md"));
         },
         "install_embedded_memory_pack", in_vault("alpha-kit"), true,
         reply("alpha-kit", {kAlphaAdded[0], kAlphaAdded[1]}, 1),
         [](const TempVault& v) { EXPECT_FALSE(v.exists("outside/start-here.md")); }},
    });
}

TEST(MemoryPackListing, Table) {
    auto listing = args({{"vaultRoot", "$ROOT"}});
    run_call_table({
        {"no packs folder", nullptr, "list_memory_pack_ids_on_disk", listing, true, Json::array()},
        {"readme and empty folders only",
         [](const TempVault& v) {
             v.write("Quillstack-packs/README.md", "r");
             v.mkdir("Quillstack-packs/empty");
             v.write("Quillstack-packs/textonly/a.txt", "t");
         },
         "list_memory_pack_ids_on_disk", listing, true, Json::array()},
        {"byte order, hidden names, nested notes, links",
         [](const TempVault& v) {
             v.write("Quillstack-packs/alpha/a.md", "a");
             v.write("Quillstack-packs/Zeta/z.md", "z");
             v.write("Quillstack-packs/nested/deep/_drafts/n.md", "n");
             v.write("Quillstack-packs/_drafts/d.md", "d");
             v.write("Quillstack-packs/.cache/c.md", "c");
             v.write("Quillstack-packs/upper/A.MD", "u");
             v.write("Quillstack-packs/hiddennote/_x.md", "h");
             v.write("elsewhere/e.md", "e");
             fs::create_directory_symlink(v.path("Quillstack-packs/alpha"), v.path("Quillstack-packs/linked"));
             v.mkdir("Quillstack-packs/viafile");
             fs::create_symlink(v.path("elsewhere/e.md"), v.path("Quillstack-packs/viafile/e.md"));
         },
         "list_memory_pack_ids_on_disk", listing, true, Json{"Zeta", "alpha", "nested"}},
        {"packs folder is a file", [](const TempVault& v) { v.write("Quillstack-packs", "x"); },
         "list_memory_pack_ids_on_disk", listing, true, Json::array()},
        {"missing vault", nullptr, "list_memory_pack_ids_on_disk", args({{"vaultRoot", "$ROOT/gone"}}), false,
         "Could not open vault: No such file or directory (os error 2)"},
        {"after an install", install_alpha, "list_memory_pack_ids_on_disk", listing, true, Json{"alpha-kit"}},
    });
}

TEST(PackPathRule, Table) {
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"notes/a.md", true}, {"./a.md", true},  {"a.md", true},       {"a..b.md", true},  {"x//a.md", true},
        {"a.MD", false},      {"a.txt", false},  {"_x/a.md", false},   {"x/.a.md", false}, {"../a.md", false},
        {"/a.md", false},     {"C:a.md", false}, {"c:\\a.md", false},  {"a\\b.md", false}, {"md", false},
        {".md", false},       {"", false},       {"x/../a.md", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_installable_pack_path(c.path), c.ok) << c.path;
    EXPECT_FALSE(is_installable_pack_path(std::string_view("a\0b.md", 6)));
}

TEST(EmbeddedPackWalk, NamesThatCannotBeUsed) {
    TempVault v;
    auto vault = resolve_pack_vault(v.root());
    ASSERT_TRUE(vault.ok());
    const EmbeddedPackEntry bad_file[] = {{EmbeddedPackKind::File, "p/\xff.md", {}, "x"}};
    const EmbeddedPackEntry bad_folder[] = {{EmbeddedPackKind::Folder, "p/", {}, {}}};
    const EmbeddedPackEntry nul_name[] = {{EmbeddedPackKind::File, std::string_view("p/a\0.md", 7), {}, "x"},
                                          {EmbeddedPackKind::File, "p/b.md", {}, "b"}};
    MemoryPackInstallResult result{"p", {}, 0};
    auto run = [&](std::span<const EmbeddedPackEntry> children) {
        EmbeddedPackEntry folder{EmbeddedPackKind::Folder, "p", children, {}};
        return copy_embedded_pack_dir(folder, "", vault.value(), "p", result);
    };
    auto s = run(bad_file);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Invalid pack file name");
    s = run(bad_folder);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Invalid pack folder name");
    s = run(nul_name);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(result.files_added, std::vector<std::string>{"Quillstack-packs/p/b.md"});
}

}  // namespace
}  // namespace qs
