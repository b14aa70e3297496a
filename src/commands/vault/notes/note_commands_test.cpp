/*
 * Runs the note commands through the command harness on temporary vaults and checks the answers,
 * the files on disk and the index rows. In the table tests a case gives a name, an optional setup,
 * the command, its arguments, whether it succeeds and the expected value or message, with an
 * optional check afterwards. Longer tests change the note between a read and a save, or in the
 * middle of a save through the test seam. Others restrict file size or free space to see what a
 * failing write leaves behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <fstream>

#include "commands/vault/notes/note_commands.h"
#include "commands/vault_index/note_indexing.h"
#include "testing/vault_call_table.h"
#include "testing/vault_index_rows.h"

namespace qs {
namespace {

using namespace qs::testing;

// `$ROOT` is a placeholder for the folder of the case's own vault, whose path is not known when
// the table is written.
Json rel(const char* path) { return args({{"vaultRoot", "$ROOT"}, {"relativePath", path}}); }

// A file that claims its size without taking the disk space.
void sparse(const TempVault& v, const std::string& rel_path, std::uintmax_t size) {
    // The file has to exist before resize_file can extend it; the part added this way reads as
    // zeros.
    v.write(rel_path, "");
    std::filesystem::resize_file(v.path(rel_path), size);
}

// The editor must get back exactly what is stored, so the byte-order mark and CR LF count as
// content. The command does not look at the extension, which is why n.txt reads like a note, but
// bytes that are not UTF-8 are an error rather than being replaced.
TEST(NoteCommands, ReadGivesTheTextAsStored) {
    run_call_table({
        {"byte-order mark and CR LF kept",
         [](const TempVault& v) { v.write("a.md", "\xEF\xBB\xBF---\r\nx: 1\r\n---\r\n"); }, "read_vault_markdown_file",
         rel("a.md"), true, "\xEF\xBB\xBF---\r\nx: 1\r\n---\r\n"},
        {"any file in the vault", [](const TempVault& v) { v.write("n.txt", "plain"); }, "read_vault_markdown_file",
         rel("n.txt"), true, "plain"},
        {"not UTF-8", [](const TempVault& v) { v.write("b.md", "a\xFF"); }, "read_vault_markdown_file", rel("b.md"),
         false, "stream did not contain valid UTF-8"},
        {"a folder", [](const TempVault& v) { v.mkdir("d"); }, "read_vault_markdown_file", rel("d"), false,
         "Is a directory (os error 21)"},
    });
}

// One case has a regular file as the note's parent and the other a folder at the note's own name,
// so they meet two different system errors, ENOTDIR and EISDIR.
TEST(NoteCommands, WriteFailuresGiveTheSystemText) {
    run_call_table({
        {"a file where a folder should be", [](const TempVault& v) { v.write("f.txt", "x"); },
         "write_vault_markdown_file", args({{"vaultRoot", "$ROOT"}, {"relativePath", "f.txt/n.md"}, {"content", "c"}}),
         false, "Not a directory (os error 20)"},
        {"a folder in place of the note", [](const TempVault& v) { v.mkdir("d.md"); }, "write_vault_markdown_file",
         args({{"vaultRoot", "$ROOT"}, {"relativePath", "d.md"}, {"content", "c"}}), false,
         "Is a directory (os error 21)"},
    });
}

// A folder that is gone is a successful call whose answer is false. Hence `true, false` in those
// rows: the first tells that the call worked, the second is its value.
TEST(NoteCommands, VaultRootAccessibility) {
    run_call_table({
        {"folder with spaces around", nullptr, "vault_root_is_accessible", args({{"vaultRoot", "  $ROOT\t"}}), true,
         true},
        {"empty", nullptr, "vault_root_is_accessible", args({{"vaultRoot", ""}}), true, false},
        {"a file", [](const TempVault& v) { v.write("f", "x"); }, "vault_root_is_accessible",
         args({{"vaultRoot", "$ROOT/f"}}), true, false},
        {"gone", nullptr, "vault_root_is_accessible", args({{"vaultRoot", "$ROOT/gone"}}), true, false},
    });
}

TEST(NoteCommands, ImagesAsDataUrls) {
    run_call_table({
        {"jpeg by its upper-case extension", [](const TempVault& v) { v.write("pics/photo.JPG", "abc"); },
         "read_vault_image_data_url", rel("pics\\photo.JPG"), true, "data:image/jpeg;base64,YWJj"},
        {"png with padding", [](const TempVault& v) { v.write("a.png", "ab"); }, "read_vault_image_data_url",
         rel("a.png"), true, "data:image/png;base64,YWI="},
        {"svg", [](const TempVault& v) { v.write("i.Svg", "<s/>"); }, "read_vault_image_data_url", rel("i.Svg"), true,
         "data:image/svg+xml;base64,PHMvPg=="},
        {"webp", [](const TempVault& v) { v.write("l.webp", "w"); }, "read_vault_image_data_url", rel("l.webp"), true,
         "data:image/webp;base64,dw=="},
        {"other files", [](const TempVault& v) { v.write("notes.txt", "a"); }, "read_vault_image_data_url",
         rel("notes.txt"), true, "data:application/octet-stream;base64,YQ=="},
        {"a leading dot is no extension", [](const TempVault& v) { v.write(".png", "a"); }, "read_vault_image_data_url",
         rel(".png"), true, "data:application/octet-stream;base64,YQ=="},
        {"a folder", [](const TempVault& v) { v.mkdir("pics"); }, "read_vault_image_data_url", rel(" pics\\ "), false,
         "Image not found: pics/"},
        {"missing", nullptr, "read_vault_image_data_url", rel("pics\\x.png"), false, "Image not found: pics/x.png"},
        {"empty file", [](const TempVault& v) { v.write("e.png", ""); }, "read_vault_image_data_url", rel("e.png"),
         false, "Image file is empty: e.png"},
        {"one byte past the cap", [](const TempVault& v) { sparse(v, "big.png", kImageSizeLimit + 1); },
         "read_vault_image_data_url", rel("big.png"), false, "Image too large to preview (over 32 MiB): big.png"},
        {"a sparse file of 64 GiB", [](const TempVault& v) { sparse(v, "img/huge.png", 64ull << 30); },
         "read_vault_image_data_url", rel("img/huge.png"), false,
         "Image too large to preview (over 32 MiB): img/huge.png"},
    });
    // A file of exactly the limit must still pass, as the counterpart of the case one byte above
    // it. Only its length is compared, since the expected text would run to millions of
    // characters.
    TempVault vault;
    sparse(vault, "full.png", kImageSizeLimit);
    auto full = call("read_vault_image_data_url", {{"vaultRoot", vault.root()}, {"relativePath", "full.png"}});
    ASSERT_TRUE(full.ok) << full.text;
    // Base64 writes four characters for each group of three bytes, the last one possibly
    // incomplete: (33554432 + 2) / 3 is 11184811 groups, so 44739244 characters follow the prefix.
    EXPECT_EQ(full.value.get<std::string>().size(),
              std::string("data:image/png;base64,").size() + (kImageSizeLimit + 2) / 3 * 4);
}

// Neither deep nor deep/er exists beforehand, so the write has to make both before it can place
// the note.
TEST(NoteCommands, WriteCreatesFoldersAndIndexesNotes) {
    TempVault vault;
    const std::string note = "---\ntitle: Plan\ntags: [a, b]\n---\n\nSteps";
    auto written = call("write_vault_markdown_file",
                        args({{"vaultRoot", vault.root()}, {"relativePath", "deep/er/Plan.md"}, {"content", note}}));
    ASSERT_TRUE(written.ok) << written.text;
    EXPECT_EQ(written.value, content_hash_hex(note)) << "the answer is the stamp of what was written";
    EXPECT_EQ(vault.read("deep/er/Plan.md"), note);

    auto rows = index_rows(vault.root());
    ASSERT_EQ(rows.count("deep/er/Plan.md"), 1u);
    const auto& row = rows["deep/er/Plan.md"];
    EXPECT_EQ(row.absolute_path, vault.root() + "/deep/er/Plan.md");
    EXPECT_EQ(row.content_hash, content_hash_hex(note));
    // SHA-256 has 32 bytes, written as two hex digits each.
    EXPECT_EQ(row.content_hash.size(), 64u);
    // The keys come out sorted, tags before title, although the note lists title first.
    EXPECT_EQ(row.metadata, R"({"tags":["a","b"],"title":"Plan"})");
    // The indexed text starts with the title taken from the front matter, followed by the body;
    // the front matter block itself is not part of it.
    EXPECT_EQ(row.body_text, "Plan\n\nSteps");
    EXPECT_FALSE(row.embedding);

    // A later write replaces the row and clears the stored embedding, even for the same text.
    set_embedding(vault.root(), "deep/er/Plan.md");
    // Confirms that the embedding really was stored; otherwise the check after the second write
    // would pass without proving that the write cleared it.
    ASSERT_TRUE(index_rows(vault.root())["deep/er/Plan.md"].embedding);
    ASSERT_TRUE(call("write_vault_markdown_file",
                     args({{"vaultRoot", vault.root()}, {"relativePath", "deep/er/Plan.md"}, {"content", note}}))
                    .ok);
    EXPECT_FALSE(index_rows(vault.root())["deep/er/Plan.md"].embedding);

    // Other files are written and stay out of the index.
    ASSERT_TRUE(call("write_vault_markdown_file",
                     args({{"vaultRoot", vault.root()}, {"relativePath", "n.txt"}, {"content", "t"}}))
                    .ok);
    EXPECT_EQ(vault.read("n.txt"), "t");
    // Still the one row of Plan.md: n.txt reached the disk but added none.
    EXPECT_EQ(index_rows(vault.root()).size(), 1u);
}

// A null stamp leaves `expectedStamp` out of the arguments altogether, which makes the save an
// unchecked one.
Json save(const TempVault& v, const std::string& content, const Json& stamp) {
    Json a = args({{"vaultRoot", v.root()}, {"relativePath", "n.md"}, {"content", content}});
    if (!stamp.is_null()) a["expectedStamp"] = stamp;
    return a;
}

// Another program replaces the note as editors and `git checkout` do: a new file renamed over it.
void rename_over(const TempVault& v, const std::string& rel_path, const std::string& content) {
    // Writing the new file in the same folder keeps the rename on one file system, where it
    // replaces the note in a single step and the .tmp name disappears.
    v.write(rel_path + ".tmp", content);
    std::filesystem::rename(v.path(rel_path + ".tmp"), v.path(rel_path));
}

// What decides is the content and not which file holds it. The very same text renamed over the
// note is therefore accepted, while an edit that keeps both size and time is refused.
TEST(NoteCommands, ACheckedSaveRefusesANoteChangedSinceItWasRead) {
    const std::string original = "---\ntitle: N\n---\n\nmine";
    const std::string refused(kNoteChangedOnDiskText);
    struct Case {
        const char* name;
        std::function<void(const TempVault&)> meanwhile;  // between the read and the save
        bool saved;
    } cases[] = {
        {"unchanged", nullptr, true},
        {"renamed over with other text", [](const TempVault& v) { rename_over(v, "n.md", "theirs"); }, false},
        // Same size, and the same modification time as far as a coarse clock sees it.
        {"renamed over with text of the same size",
         [&](const TempVault& v) {
             // The time is read before the rename and put back afterwards. With the last letter
             // changed, "mine" to "minX", size and time both match the original and only the hash
             // can tell the two apart.
             auto when = std::filesystem::last_write_time(v.path("n.md"));
             std::string same = original;
             same.back() = 'X';
             rename_over(v, "n.md", same);
             std::filesystem::last_write_time(v.path("n.md"), when);
         },
         false},
        {"renamed over with the very same text", [&](const TempVault& v) { rename_over(v, "n.md", original); }, true},
        {"changed in place", [](const TempVault& v) { v.write("n.md", "theirs"); }, false},
        {"deleted", [](const TempVault& v) { std::filesystem::remove(v.path("n.md")); }, false},
        {"no longer UTF-8", [](const TempVault& v) { rename_over(v, "n.md", "a\xFF"); }, false},
    };
    for (const auto& c : cases) {
        // A fresh vault for each case, so that no change made by one can reach the next.
        TempVault vault;
        vault.write("n.md", original);
        auto read = call("read_vault_markdown_note", args({{"vaultRoot", vault.root()}, {"relativePath", "n.md"}}));
        ASSERT_TRUE(read.ok) << c.name << ": " << read.text;
        EXPECT_EQ(read.value["content"], original) << c.name;
        ASSERT_EQ(read.value["stamp"], content_hash_hex(original)) << c.name;
        std::string on_disk_before;
        if (c.meanwhile) c.meanwhile(vault);
        // The deleted case leaves nothing to read, so existence is recorded first. A refused save
        // must neither alter what is there nor bring a deleted note back.
        bool existed = std::filesystem::exists(vault.path("n.md"));
        if (existed) on_disk_before = vault.read("n.md");
        auto written = call("write_vault_markdown_file", save(vault, "edited", read.value["stamp"]));
        if (c.saved) {
            ASSERT_TRUE(written.ok) << c.name << ": " << written.text;
            EXPECT_EQ(vault.read("n.md"), "edited") << c.name;
            EXPECT_EQ(written.value, content_hash_hex("edited")) << c.name;
        } else {
            EXPECT_FALSE(written.ok) << c.name;
            // Changed, deleted and unreadable notes all give this one message, since a read that
            // fails counts as a mismatch too.
            EXPECT_EQ(written.message(), refused) << c.name;
            EXPECT_EQ(std::filesystem::exists(vault.path("n.md")), existed) << c.name;
            if (existed) {
                EXPECT_EQ(vault.read("n.md"), on_disk_before) << c.name << ": the other program's text stays";
            }
            // Writing without a stamp is the user's answer "overwrite": it goes through.
            auto forced = call("write_vault_markdown_file", save(vault, "edited", nullptr));
            ASSERT_TRUE(forced.ok) << c.name << ": " << forced.text;
            EXPECT_EQ(vault.read("n.md"), "edited") << c.name;
        }
        std::size_t files = 0;
        // Adding the bool counts regular files and passes over folders. Names starting with a dot
        // are listed as well, so a hidden temporary would raise the count; in the deleted case the
        // forced save has made the note again.
        for (const auto& entry : std::filesystem::directory_iterator(vault.path())) files += entry.is_regular_file();
        EXPECT_EQ(files, 1u) << c.name << ": no temporary is left behind";
    }
}

// The page reads the note again just before it saves; a change that lands after that read, even
// while the write is already under way, must still be refused.
TEST(NoteCommands, AChangeThatLandsDuringTheSaveIsRefused) {
    TempVault vault;
    vault.write("n.md", "as read");
    const std::string stamp = content_hash_hex("as read");
    int hook_runs = 0;
    // The hook captures locals by reference and is held outside this test, so it has to be cleared
    // before they go out of scope.
    test_seams::note_replace.set([&] {
        ++hook_runs;
        // By now the new content is written and synced beside the note: only the rename is left.
        bool ours_written = false;
        // The temporary is recognised by its content, so the test does not depend on how it is
        // named.
        for (const auto& entry : std::filesystem::directory_iterator(vault.path()))
            ours_written |= entry.path().filename() != "n.md" && vault.read(entry.path().filename().string()) == "mine";
        EXPECT_TRUE(ours_written) << "the check runs once the new content is on disk";
        // The hook fires before the check reads the note, so the check hashes this text, finds
        // another stamp than that of "as read" and stops the save.
        rename_over(vault, "n.md", "theirs, saved while ours was being written");
    });
    auto written = call("write_vault_markdown_file", save(vault, "mine", stamp));
    test_seams::note_replace.clear();
    // Without this count the test could not tell a hook that ran once from one that ran
    // repeatedly.
    EXPECT_EQ(hook_runs, 1);
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.message(), std::string(kNoteChangedOnDiskText));
    EXPECT_EQ(vault.read("n.md"), "theirs, saved while ours was being written");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(vault.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "the new content's temporary is gone";
}

// The new content is written beside the note and renamed over it, so a write that fails on
// the way leaves the old content whole.
TEST(NoteCommands, FailedWriteKeepsTheOldContent) {
    TempVault vault;
    vault.write("a.md", "old content");
    rlimit before{};
    // The limit applies to the whole process, so the old value is kept and put back straight after
    // the call.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Going past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with EFBIG instead and the command can report it.
    auto previous_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered, because a process without privileges may raise that again up
    // to the hard one. The 8192 bytes written below go well past 1024.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto answer =
        call("write_vault_markdown_file",
             args({{"vaultRoot", vault.root()}, {"relativePath", "a.md"}, {"content", std::string(8192, 'x')}}));
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous_handler);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.message(), "File too large (os error 27)");
    EXPECT_EQ(vault.read("a.md"), "old content");
    std::size_t leftovers = 0;
    // Every entry except the note counts here, folders included, so a partly written temporary
    // would show up.
    for (const auto& entry : std::filesystem::directory_iterator(vault.path()))
        leftovers += entry.path().filename() != "a.md";
    EXPECT_EQ(leftovers, 0u);
}

// A vault on a small file system of its own, which the test can fill; none where mounting is
// not allowed.
class SmallDisk {
public:
    // The mount covers the vault's folder, so everything written under its path afterwards lands
    // on the 256 KiB file system. Where mounting fails, `m_mounted` stays false and the folder is
    // used by nobody, as the test then skips.
    explicit SmallDisk(const TempVault& v) : m_root(v.root()) {
        m_mounted = ::mount("tmpfs", m_root.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the folder tree at once, even if a file on it is still
        // open.
        if (m_mounted) ::umount2(m_root.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    // Takes every free block, then gives `bytes` back.
    void fill_leaving(std::size_t bytes) {
        std::string filler = m_root + "/filler";
        {
            // Opened for appending, so a later call goes on from the filler that an earlier one
            // shortened.
            std::ofstream out(filler, std::ios::binary | std::ios::app);
            std::string block(4096, 'f');
            // Without the flush a block could sit in the stream's buffer and the full disk would
            // go unnoticed; this way the loop ends at the first block that does not fit.
            while (out.write(block.data(), block.size()) && out.flush()) {
            }
        }
        // The size is rounded down to whole blocks before `bytes` is taken off: a filler of 200704
        // bytes, 49 blocks, asked to leave 4096 shrinks to 196608. The subtraction is unsigned, so
        // `bytes` must not exceed the rounded size.
        std::filesystem::resize_file(filler, std::filesystem::file_size(filler) / 4096 * 4096 - bytes);
    }

private:
    std::string m_root;
    bool m_mounted = false;
};

// The note reaches the disk, the index's write does not: the save is a save, as when the index
// is busy, and the next listing brings the row in once there is room.
TEST(NoteCommands, WriteOnAFullDiskSaysTheNoteWasSaved) {
    TempVault v;
    // Declared after the vault so that it is destroyed first: the mount has to be gone before the
    // vault's folder is cleaned up.
    SmallDisk disk(v);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    auto save = [&](const std::string& content) {
        return call("write_vault_markdown_file",
                    {{"vaultRoot", v.root()}, {"relativePath", "a.md"}, {"content", content}});
    };
    // Puts the old note in place while there is still room, so that the saves below replace an
    // existing file.
    ASSERT_TRUE(save("first").ok);
    std::string answer;
    // Room for the note's one block at first, then a block more each time, until the note
    // itself fits.
    for (std::size_t room = 4096; room <= 8 * 4096; room += 4096) {
        disk.fill_leaving(room);
        Answer a = save("second");
        // A complete success gets a text of its own, so that the failed comparison below would say
        // what happened.
        answer = a.ok ? "saved and indexed" : a.message();
        if (answer != "No space left on device (os error 28)") break;
    }
    EXPECT_EQ(answer, kSavedIndexFullText);
    EXPECT_EQ(v.read("a.md"), "second");
}

// The write puts a new file in the note's place, so the old mode survives only if it is carried
// over. 0640 is used because it differs from 0644, the mode a new file usually gets.
TEST(NoteCommands, WriteKeepsThePermissionsOfTheNote) {
    TempVault vault;
    vault.write("a.md", "x");
    std::filesystem::permissions(vault.path("a.md"), std::filesystem::perms(0640));
    ASSERT_TRUE(call("write_vault_markdown_file",
                     args({{"vaultRoot", vault.root()}, {"relativePath", "a.md"}, {"content", "y"}}))
                    .ok);
    EXPECT_EQ(std::filesystem::status(vault.path("a.md")).permissions(), std::filesystem::perms(0640));
}

// On common Linux file systems a name may have at most 255 bytes. A temporary named by adding
// something to the note's own name would go past that, so such notes show whether each command can
// still replace them.
TEST(NoteCommands, NotesWithTheLongestNamesCanBeRewrittenByEveryCommand) {
    for (std::size_t length : {244u, 255u}) {
        TempVault vault;
        // Leaves room for the three characters of ".md": 252 letters make a name of exactly 255.
        const std::string stem(length - 3, 'l');
        auto created = call("create_vault_markdown_file",
                            args({{"vaultRoot", vault.root()}, {"parentRelative", ""}, {"name", stem}}));
        ASSERT_TRUE(created.ok) << length << ": " << created.text;
        const std::string relative = created.value.get<std::string>();
        ASSERT_EQ(relative, stem + ".md");
        const std::string note = "---\ntitle: Plan\n---\nBody\n";
        struct Step {
            const char* command;
            Json args;
            std::string contains;  // what the file holds afterwards
        } steps[] = {
            {"write_vault_markdown_file", args({{"relativePath", relative}, {"content", note}}), "Body"},
            {"patch_vault_markdown_title",
             args({{"relativePath", relative}, {"fullContent", note}, {"newTitle", "Renamed"}}), "title: Renamed"},
            {"set_vault_markdown_searchable", args({{"relativePath", relative}, {"searchable", false}}),
             "searchable: false"},
            {"apply_vault_note_details",
             args({{"relativePath", relative},
                   {"fullContent", note},
                   {"frontMatterJson", Json({{"title", stem}, {"owner", "Ann"}}).dump()}}),
             "owner: Ann"},
        };
        // The steps run in order on the same file, each checked for its own change. The vault's
        // root is added here because it is the same for them all.
        for (auto& step : steps) {
            step.args["vaultRoot"] = vault.root();
            auto answer = call(step.command, step.args);
            ASSERT_TRUE(answer.ok) << length << " " << step.command << ": " << answer.text;
            EXPECT_NE(vault.read(relative).find(step.contains), std::string::npos) << length << " " << step.command;
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(vault.path()))
            if (!entry.is_directory()) names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{relative}) << "no file but the note is left in the folder";

        // The same length limits for an exported file: 250 letters and the five characters of
        // ".json" make 255.
        const std::string exported = vault.root() + "/" + std::string(length - 5, 'E') + ".json";
        // The first round creates the file and the second has to replace it, which is where a
        // temporary is needed beside the long name.
        for (const char* content : {"[1]", "[2]"}) {
            auto answer = call("write_prompt_templates_export_file", args({{"path", exported}, {"content", content}}));
            ASSERT_TRUE(answer.ok) << length << ": " << answer.text;
        }
        // `read` takes a path relative to the vault, so the root and the slash after it are cut
        // off.
        EXPECT_EQ(vault.read(exported.substr(vault.root().size() + 1)), "[2]");
    }
}

TEST(NoteCommands, CreateNewNote) {
    auto create = [](const char* parent, const char* name) {
        return args({{"vaultRoot", "$ROOT"}, {"parentRelative", parent}, {"name", name}});
    };
    // Builds the check that runs after a case. The starting text has no front matter, so the
    // metadata is an empty object and the indexed text equals the whole file, heading included.
    // The returned lambda keeps only the pointer, which is fine for the string literals passed in.
    auto holds_new_note = [](const char* path) {
        return [path](const TempVault& v) {
            EXPECT_EQ(v.read(path), "# New note\n\n");
            auto rows = index_rows(v.root());
            ASSERT_EQ(rows.count(path), 1u) << path;
            EXPECT_EQ(rows[path].body_text, "# New note\n\n");
            EXPECT_EQ(rows[path].metadata, "{}");
        };
    };
    // The given name is trimmed, so " Plan " ends as Plan.md. A taken name is refused for files
    // and folders alike, with the existing file untouched. The dangling link gets the escape
    // message rather than the one for a taken name, because its target lies outside the vault and
    // the path is resolved before the name is looked up.
    run_call_table({
        {"extension added", [](const TempVault& v) { v.mkdir("Projects"); }, "create_vault_markdown_file",
         create("Projects", " Plan "), true, "Projects/Plan.md", holds_new_note("Projects/Plan.md")},
        {"extension kept in its case", nullptr, "create_vault_markdown_file", create("", "Plan.MD"), true, "Plan.MD",
         holds_new_note("Plan.MD")},
        {"only a final .md counts", nullptr, "create_vault_markdown_file", create("", "Plan.md.txt"), true,
         "Plan.md.txt.md"},
        {"name taken", [](const TempVault& v) { v.write("Plan.md", "mine"); }, "create_vault_markdown_file",
         create("", "Plan"), false, "A file or folder with that name already exists.",
         [](const TempVault& v) { EXPECT_EQ(v.read("Plan.md"), "mine"); }},
        {"name taken by a folder", [](const TempVault& v) { v.mkdir("Plan.md"); }, "create_vault_markdown_file",
         create("", "Plan"), false, "A file or folder with that name already exists."},
        {"a dangling link at the name",
         [](const TempVault& v) { std::filesystem::create_symlink("/nonexistent/x", v.path("Plan.md")); },
         "create_vault_markdown_file", create("", "Plan"), false, "Path escapes the chosen folder."},
        {"bad name", nullptr, "create_vault_markdown_file", create("", "a/b"), false,
         "Use a single folder name without slashes."},
    });
}

}  // namespace
}  // namespace qs
