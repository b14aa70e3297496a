/*
 * Checks the rows that note indexing, the rebuild and the backfill leave in the index of a
 * temporary vault. A typical test puts notes in place, runs a command through `call`, reads the
 * rows back with index_rows and compares them. How a note arrives matters: write_note goes through
 * the write command and so indexes it, while `vault.write` changes the file behind the index's
 * back. Vectors come from set_embedding, and whether one is still there afterwards tells a kept
 * row from a replaced one. The last test forks, so its children must start before the parent opens
 * the index.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "commands/vault_index/index_rebuild.h"
#include "commands/vault_index/note_indexing.h"
#include "testing/vault_call_table.h"
#include "testing/vault_index_rows.h"

namespace qs {
namespace {

using namespace qs::testing;
namespace fs = std::filesystem;

Json root_args() { return args({{"vaultRoot", "$ROOT"}}); }

std::set<std::string> row_ids(const TempVault& v) {
    std::set<std::string> ids;
    for (const auto& [id, row] : index_rows(v.root())) ids.insert(id);
    return ids;
}

void write_note(const TempVault& v, const std::string& relative, const std::string& content = "text") {
    ASSERT_TRUE(call("write_vault_markdown_file",
                     args({{"vaultRoot", v.root()}, {"relativePath", relative}, {"content", content}}))
                    .ok);
}

// The title goes in front only when it is a non-blank text: the number 2024 and the blank title
// add nothing, and the tagged one counts. Unreadable YAML and a YAML list still lose their block.
// A byte order mark stays in a note without front matter and goes with the block otherwise.
TEST(NoteIndexing, SearchText) {
    const struct {
        std::string note;
        std::string body_text;
    } cases[] = {
        {"---\ntitle: Plan\n---\n\nSteps", "Plan\n\nSteps"},
        {"---\ntitle: '  Spaced  '\n---\nX", "Spaced\nX"},
        {"---\ntitle: 2024\n---\nX", "X"},
        {"---\ntitle: '  '\n---\nX", "X"},
        {"---\ntitle: !t Tagged\n---\nX", "Tagged\nX"},
        {"---\nbad: [\n---\nX", "X"},
        {"---\n- a\n---\nX", "X"},
        {"# Heading\nNo block", "# Heading\nNo block"},
        {"\xEF\xBB\xBFplain\r\ntext", "\xEF\xBB\xBFplain\r\ntext"},
        {"\xEF\xBB\xBF---\r\ntitle: T\r\n---\r\nBody", "T\nBody"},
    };
    for (const auto& c : cases) EXPECT_EQ(build_body_text(c.note), c.body_text) << c.note;

    // 250,000 two-byte letters make 500,000 bytes; the cap of 200,000 scalars leaves 400,000,
    // where a cap counted in bytes would leave 200,000.
    std::string long_note;
    for (int i = 0; i < 250000; ++i) long_note += "\xC3\xA9";
    std::string cut = build_body_text(long_note);
    EXPECT_EQ(cut.size(), 400000u);
}

// The pairs to watch are the integer 0, which hides a note, against 0.0, which does not, and
// "false" against "no". Metadata that is no JSON object leaves the note searchable.
TEST(NoteIndexing, SearchableRule) {
    const struct {
        const char* metadata;
        bool searchable;
    } cases[] = {
        {R"({"searchable":false})", false},
        {R"({"searchable":0})", false},
        {R"({"searchable":" FALSE "})", false},
        {R"({"searchable":"0"})", false},
        {R"({"searchable":0.0})", true},
        {R"({"searchable":"no"})", true},
        {R"({"searchable":null})", true},
        {R"({"searchable":[false]})", true},
        {"{}", true},
        {"null", true},
        {"not json", true},
        {R"({"searchable":true})", true},
    };
    for (const auto& c : cases) EXPECT_EQ(metadata_is_searchable(c.metadata), c.searchable) << c.metadata;
}

TEST(NoteIndexing, MessagesOfSingleNoteIndexing) {
    TempVault vault;
    vault.mkdir("notes");
    // The byte 0xFF occurs in no valid UTF-8 text, so the read fails before any metadata is looked
    // at.
    vault.write("notes/x.md", "bad \xFF");
    vault.write("notes/image.png", "png");
    // `~` is YAML's null, which is a valid key there but cannot name a JSON member.
    vault.write("notes/nul.md", "---\n~: a\n---\n");
    const struct {
        const char* path;
        const char* message;  // empty for success
    } cases[] = {
        {"notes", "Cannot index notes: not a file."},
        {"notes/missing.md", "Cannot index notes/missing.md: not a file."},
        {"notes/x.md", "Could not read notes/x.md: stream did not contain valid UTF-8"},
        {"notes/nul.md", "Could not convert metadata: key must be a string"},
        {"notes/image.png", ""},
        {"a/../b.md", "Invalid path."},
    };
    for (const auto& c : cases) {
        Status status = index_vault_file(*VaultRoot::resolve(vault.root()), c.path);
        EXPECT_EQ(status.ok() ? "" : status.error(), c.message) << c.path;
    }
    EXPECT_EQ(row_ids(vault), std::set<std::string>{});
}

TEST(NoteIndexing, MetadataOfWrittenNotes) {
    const struct {
        std::string note;
        std::string metadata;
    } cases[] = {
        {"---\r\ntitle: A\r\nversion: 007\r\n---\r\nBody", R"({"title":"A","version":"007"})"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF---\nn: .nan\nf: 1.0\n---\n", R"({"f":1.0,"n":null})"},
        {"---\ntitle: A\ntitle: B\n---\nBody", "{}"},
        {"---\n\n---\nBody", "null"},
        {"No front matter", "{}"},
    };
    TempVault vault;
    // Each case overwrites the same note, so the row must take the new metadata each time. 007
    // stays a text, NaN becomes null, a repeated key makes the YAML unreadable and gives "{}", and
    // an empty block is the YAML null, kept as "null".
    for (const auto& c : cases) {
        write_note(vault, "n.md", c.note);
        EXPECT_EQ(index_rows(vault.root())["n.md"].metadata, c.metadata) << c.note;
    }
    auto failed =
        call("write_vault_markdown_file",
             args({{"vaultRoot", vault.root()}, {"relativePath", "k.md"}, {"content", "---\n.inf: x\n---\n"}}));
    EXPECT_EQ(failed.message(), "Could not convert metadata: float key must be finite (got NaN or +/-inf)");
    // The save itself stands: the file is on disk although the command reports the indexing error,
    // and no row is written for it.
    EXPECT_EQ(vault.read("k.md"), "---\n.inf: x\n---\n");
    EXPECT_EQ(index_rows(vault.root()).count("k.md"), 0u);
}

TEST(IndexRebuild, CountsAndRows) {
    // Written straight to disk, so the rebuild has to find them. The count of 2 covers a.md and
    // sub/b.MD, whose extension matches in any letter case; the picture and the note under a
    // nested .corvan folder are left out.
    auto three_files = [](const TempVault& v) {
        v.write("a.md", "A");
        v.write("sub/b.MD", "B");
        v.write("image.png", "P");
        v.write("sub/.corvan/x.md", "hidden");
    };
    run_call_table({
        {"empty vault rebuild", nullptr, "rebuild_vault_search_index", root_args(), true, 0},
        {"empty vault backfill", nullptr, "backfill_vault_search_body_text", root_args(), true, 0},
        {"notes only, index folders skipped", three_files, "rebuild_vault_search_index", root_args(), true, 2,
         [](const TempVault& v) {
             auto rows = index_rows(v.root());
             EXPECT_EQ(row_ids(v), (std::set<std::string>{"a.md", "sub/b.MD"}));
             EXPECT_FALSE(rows["a.md"].embedding);
         }},
        {"missing root", nullptr, "rebuild_vault_search_index", args({{"vaultRoot", "$ROOT/gone"}}), false,
         "That folder is not accessible: No such file or directory (os error 2)"},
    });
}

TEST(IndexRebuild, RebuildForgetsGoneNotesAndBackfillKeepsTheVectorsOfUnchangedNotes) {
    TempVault vault;
    write_note(vault, "a.md", "A");
    write_note(vault, "same.md", "S");
    write_note(vault, "gone.md", "G");
    set_embedding(vault.root(), "a.md");
    set_embedding(vault.root(), "same.md");
    fs::remove(vault.path("gone.md"));
    vault.write("a.md", "---\ntitle: New\n---\nA2");
    vault.write("fresh.md", "F");

    auto backfilled = call("backfill_vault_search_body_text", args({{"vaultRoot", vault.root()}}));
    // Three notes are on disk: a.md, same.md and fresh.md. The backfill does not remove rows, so
    // gone.md keeps its row and the index holds four.
    EXPECT_EQ(backfilled.value, 3);
    auto rows = index_rows(vault.root());
    EXPECT_EQ(row_ids(vault), (std::set<std::string>{"a.md", "same.md", "fresh.md", "gone.md"}));
    // An unchanged note keeps its vector; a.md changed after it was embedded, so its vector no
    // longer describes it and goes with the old hash.
    EXPECT_TRUE(rows["same.md"].embedding);
    EXPECT_FALSE(rows["a.md"].embedding);
    EXPECT_EQ(rows["a.md"].body_text, "New\nA2");
    EXPECT_EQ(rows["a.md"].metadata, R"({"title":"New"})");
    EXPECT_EQ(rows["a.md"].content_hash, content_hash_hex("---\ntitle: New\n---\nA2"));
    EXPECT_FALSE(rows["fresh.md"].embedding);

    // The count is of notes found, not of rows changed, so the untouched same.md is in it; the row
    // of gone.md now goes.
    EXPECT_EQ(call("rebuild_vault_search_index", args({{"vaultRoot", vault.root()}})).value, 3);
    rows = index_rows(vault.root());
    EXPECT_EQ(row_ids(vault), (std::set<std::string>{"a.md", "same.md", "fresh.md"}));
    EXPECT_TRUE(rows["same.md"].embedding);
    EXPECT_FALSE(rows["a.md"].embedding);
    EXPECT_FALSE(rows["fresh.md"].embedding);
}

// Opening a folder that is already an indexed vault, and a rebuild, read every note that may have
// changed but keep the vector of each note whose text the index already holds: in place, and in a
// copy of the vault under another path (a second computer, a synced or moved folder). A changed
// note loses its vector, a new one gets a row without one, a deleted one loses its row.
TEST(IndexRebuild, UnchangedNotesKeepTheirVectors) {
    // Two commands, each in place and on a copy, make four runs, and each run starts from a fresh
    // vault.
    for (const char* command : {"prepare_existing_vault", "rebuild_vault_search_index"}) {
        for (bool copied : {false, true}) {
            SCOPED_TRACE(std::string(command) + (copied ? " on a copy" : " in place"));
            TempVault vault;
            for (const char* id : {"same.md", "sub/same too.md", "changed.md", "deleted.md"}) {
                write_note(vault, id, std::string("---\ntitle: T\n---\nthe text of ") + id);
                set_embedding(vault.root(), id);
            }
            std::string root = vault.root();
            if (copied) {
                // The index lies inside the vault and is copied along, so its rows still name the
                // old root. Their hashes match, which sends them through the refresh that keeps
                // the vector.
                fs::copy(vault.root(), vault.root() + "-copy", fs::copy_options::recursive);
                root = vault.root() + "-copy";
            }
            // Rows written long before the files last changed, so that every note is looked at.
            {
                auto db = sqlite::Database::open(root + "/.corvan/index.sqlite");
                ASSERT_TRUE(db->exec("UPDATE documents SET updated_at = '2001-01-01 00:00:00'").ok());
            }
            std::ofstream(root + "/changed.md") << "new text";
            fs::remove(root + "/deleted.md");
            std::ofstream(root + "/new.md") << "fresh";

            auto answer = call(command, args({{"vaultRoot", root}}));
            ASSERT_TRUE(answer.ok) << answer.text;
            auto rows = index_rows(root);
            // Four notes at the start, less the deleted one, plus the new one.
            EXPECT_EQ(rows.size(), 4u);
            EXPECT_EQ(rows.count("deleted.md"), 0u);
            EXPECT_TRUE(rows["same.md"].embedding);
            EXPECT_TRUE(rows["sub/same too.md"].embedding);
            EXPECT_EQ(rows["same.md"].absolute_path, root + "/same.md");
            EXPECT_EQ(rows["same.md"].body_text, "T\nthe text of same.md");
            EXPECT_FALSE(rows["changed.md"].embedding);
            EXPECT_EQ(rows["changed.md"].body_text, "new text");
            EXPECT_FALSE(rows["new.md"].embedding);
        }
    }
}

// A rebuild mends rows whose texts were damaged while their note stayed the same, and keeps the
// note's vector.
TEST(IndexRebuild, MendsDamagedRowsOfUnchangedNotes) {
    TempVault vault;
    write_note(vault, "a.md", "---\ntitle: A\n---\nalpha");
    set_embedding(vault.root(), "a.md");
    {
        auto db = sqlite::Database::open(vault.root() + "/.corvan/index.sqlite");
        // The stored hash is left alone, so the rebuild meets the same text beside wrong values:
        // the case in which KeepingRowWriter refreshes the row instead of replacing it.
        ASSERT_TRUE(db->exec("UPDATE documents SET body_text = 'garbled', metadata = '{}', absolute_path = '/x'").ok());
    }
    ASSERT_TRUE(call("rebuild_vault_search_index", args({{"vaultRoot", vault.root()}})).ok);
    auto rows = index_rows(vault.root());
    EXPECT_EQ(rows["a.md"].body_text, "A\nalpha");
    EXPECT_EQ(rows["a.md"].metadata, R"({"title":"A"})");
    EXPECT_EQ(rows["a.md"].absolute_path, vault.root() + "/a.md");
    EXPECT_TRUE(rows["a.md"].embedding);
}

// A note that cannot be indexed is passed over; the rest of the vault is still indexed.
TEST(IndexRebuild, UnindexableNotesAreSkipped) {
    TempVault vault;
    // The vault is a subfolder here, so that `outside` truly lies outside it and the link to
    // secret.md leads out.
    vault.write("vault/good.md", "ok");
    // Three ways to fail: two dots in a row in the name, a Latin-1 byte that is not UTF-8, and a
    // null key that JSON cannot hold.
    vault.write("vault/plan..old.md", "dots");
    vault.write("vault/latin1.md", "caf\xE9");
    vault.write("vault/badkey.md", "---\n~: x\n---\n");
    vault.write("outside/secret.md", "secret");
    fs::create_symlink(vault.path("outside/secret.md"), vault.path("vault/leak.md"));
    // A link back to the vault itself, through which good.md could be met a second time.
    fs::create_directory_symlink(vault.path("vault"), vault.path("vault/loop"));
    std::string root = vault.root() + "/vault";
    for (const char* command : {"rebuild_vault_search_index", "backfill_vault_search_body_text"}) {
        auto answer = call(command, args({{"vaultRoot", root}}));
        EXPECT_TRUE(answer.ok) << command << ": " << answer.text;
        EXPECT_EQ(answer.value, 1) << command;
        auto rows = index_rows(root);
        EXPECT_EQ(rows.size(), 1u) << command;
        EXPECT_EQ(rows.count("good.md"), 1u) << command;
    }
}

// A folder reached both directly and through a link is indexed under its own path, whatever
// the link is called and so wherever the listing puts it.
TEST(IndexRebuild, AFolderReachedThroughALinkKeepsItsOwnPath) {
    // The names put the link before or after its target in byte order, as "0" and "zzz" do, share
    // its beginning (Notes2), or lie inside Notes; Notes/Sub/up even points at its own ancestor,
    // which makes a cycle.
    struct Case {
        const char* link;
        const char* target;
    } cases[] = {{"zzz", "Notes"},   {"aaa", "Notes"},          {"0", "Notes"},           {"Notes2", "Notes"},
                 {"~", "Notes/Sub"}, {"Notes/Sub/up", "Notes"}, {"Notes/zz", "Notes/Sub"}};
    for (const auto& c : cases) {
        for (const char* command : {"rebuild_vault_search_index", "backfill_vault_search_body_text"}) {
            SCOPED_TRACE(std::string(c.link) + " -> " + c.target + " " + command);
            TempVault vault;
            vault.write("Notes/a.md", "A");
            vault.write("Notes/Sub/b.md", "B");
            fs::create_directory_symlink(vault.path(c.target), vault.path(c.link));
            auto answer = call(command, args({{"vaultRoot", vault.root()}}));
            ASSERT_TRUE(answer.ok) << answer.text;
            // Exactly two rows: a note indexed under the link as well, such as zzz/a.md, would
            // show as a third.
            EXPECT_EQ(row_ids(vault), (std::set<std::string>{"Notes/a.md", "Notes/Sub/b.md"}));
        }
    }
}

// A failure part-way leaves the rows the index had, embeddings included.
TEST(IndexRebuild, FailureLeavesTheOldRows) {
    TempVault vault;
    write_note(vault, "a.md", "A");
    set_embedding(vault.root(), "a.md");
    {
        auto db = sqlite::Database::open(vault.root() + "/.corvan/index.sqlite");
        // The trigger refuses one id, so the rebuild fails at z.md and not at a.md. The text it
        // raises comes back at the end of the upsert message.
        ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON documents WHEN NEW.id = 'z.md' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .ok());
    }
    vault.write("z.md", "Z");
    auto answer = call("rebuild_vault_search_index", args({{"vaultRoot", vault.root()}}));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.message(), "Could not upsert index row for z.md: refused");
    auto rows = index_rows(vault.root());
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows["a.md"].embedding);
}

// Notes saved by another copy of the program while a rebuild reads the vault keep their rows
// with their new text: the rebuild holds the write lock from before its walk, so those saves
// wait and index after it.
TEST(IndexRebuild, SavesDuringTheRebuildKeepTheirRows) {
    TempVault vault;
    write_note(vault, "old.md", "old text");
    // Together with old.md and new.md these make the 62 rows counted at the end.
    for (int i = 0; i < 60; ++i) vault.write("n" + std::to_string(i) + ".md", "filler " + std::to_string(i));
    // The other copies start before this process opens the index (a fork must not inherit an
    // open connection), and save only once the rebuild has walked the vault.
    const std::pair<const char*, const char*> saves[] = {{"new.md", "a quokka arrived"},
                                                         {"old.md", "old text and a quokka"}};
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (const auto& [relative, content] : saves) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            char byte = 0;
            // Blocks until the parent sends a byte. If the parent closes its end without sending,
            // the read returns 0 and the child leaves instead of waiting for good.
            if (::read(go[0], &byte, 1) != 1) ::_exit(2);
            Answer saved = call("write_vault_markdown_file",
                                {{"vaultRoot", vault.root()}, {"relativePath", relative}, {"content", content}});
            // A failed expectation in a child would not reach the parent's test run, so the child
            // reports on stderr and by its exit status. _exit skips destructors, so the child does
            // not tear down the vault the parent still uses.
            if (!saved.ok) std::fprintf(stderr, "save of %s: %s\n", relative, saved.text.c_str());
            ::_exit(saved.ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    test_seams::rebuild_walked.set([&] {
        const char bytes[2] = {1, 1};
        ASSERT_EQ(::write(go[1], bytes, 2), 2);
        // Both files are on disk before the rebuild reads on; their index steps may be waiting.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        // Waits for the files and not for the rows: the saves may need the write lock that the
        // rebuild holds, so rows might not appear while this hook runs. The deadline ends the wait
        // if a child has failed.
        while ((vault.read("new.md") != saves[0].second || vault.read("old.md") != saves[1].second) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    Answer rebuilt = call("rebuild_vault_search_index", args({{"vaultRoot", vault.root()}}));
    // The hook captures locals of this test by reference, so it must not outlive them.
    test_seams::rebuild_walked.clear();
    ::close(go[1]);
    ASSERT_TRUE(rebuilt.ok) << rebuilt.text;
    for (pid_t pid : children) {
        int status = 0;
        // Waiting for the children before reading the rows lets index steps that were held up by
        // the lock finish.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save reported a failure";
    }
    auto rows = index_rows(vault.root());
    EXPECT_EQ(rows.size(), 62u);
    EXPECT_EQ(rows["new.md"].body_text, "a quokka arrived");
    EXPECT_EQ(rows["old.md"].body_text, "old text and a quokka");
    Answer found = call("search_vault_by_keyword_frequency", {{"vaultRoot", vault.root()}, {"query", "quokka"}});
    ASSERT_TRUE(found.ok);
    // Both saved notes hold the word, so the search must find the new text of old.md too.
    EXPECT_EQ(found.value.size(), 2u);
}

}  // namespace
}  // namespace qs
