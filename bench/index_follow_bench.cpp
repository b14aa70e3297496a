// The index following the vault, each figure beside a reference measured in the same run:
// listing 10,000 notes with 0, 100 and 10,000 of them changed behind the program's back, beside
// the plain walk that reads the same note heads; and installing a 3,000-note pack archive
// beside rebuilding the index of the same notes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/memory_packs/pack_download.h"
#include "commands/memory_packs/pack_install.h"
#include "commands/memory_packs/test_support/zip_writer.h"
#include "commands/vault/tree/vault_listing.h"
#include "commands/vault_index/index_rebuild.h"
#include "note_walks.h"
#include "paired_timing.h"
#include "support/safe_files.h"

namespace fs = std::filesystem;

namespace {

using bench::Paired;
using bench::paired;
using bench::report;

std::string note_text(int i, const char* extra = "") {
    std::string text = "---\ntitle: Note " + std::to_string(i) + "\ntype: note\ntags:\n- alpha\n- beta\n---\n\n";
    for (int line = 0; line < 12; ++line)
        text +=
            "Line " + std::to_string(line) + " of note " + std::to_string(i) + " with a few ordinary words in it.\n";
    return text + extra;
}

fs::path temp_folder() {
    std::string pattern = (fs::temp_directory_path() / "qs-bench-XXXXXX").string();
    return fs::canonical(::mkdtemp(pattern.data()));
}

std::string note_path(int i) { return "folder-" + std::to_string(i / 100) + "/note-" + std::to_string(i) + ".md"; }

void write_notes(const fs::path& root, int notes) {
    for (int i = 0; i < notes; ++i) {
        if (i % 100 == 0) fs::create_directories(root / ("folder-" + std::to_string(i / 100)));
        std::ofstream(root / note_path(i), std::ios::binary) << note_text(i);
    }
}

// A vault as a user has it: its notes written a while before the index was.
void age_notes(const fs::path& root, int notes) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 86400;
    times[1] = times[0];
    for (int i = 0; i < notes; ++i) ::utimensat(AT_FDCWD, (root / note_path(i)).c_str(), times, 0);
}

void list_or_die(const fs::path& root) {
    auto listed = qs::list_vault_entries(root.string());
    if (!listed.ok()) std::fprintf(stderr, "listing failed: %s\n", listed.error().c_str());
}

void bench_listing() {
    constexpr int kNotes = 10000;
    const int runs = 5;
    fs::path root = temp_folder();
    write_notes(root, kNotes);
    (void)qs::rebuild_vault_search_index(root.string());
    age_notes(root, kNotes);
    list_or_die(root);
    auto walk = [&] { bench::plain_walk_reading_note_prefixes(root); };
    report("listing 10k, nothing changed",
           paired(
               runs, nullptr, [&] { list_or_die(root); }, nullptr, walk),
           "plain walk reading the note heads");
    int round = 0;
    for (int changed : {100, 10000}) {
        Paired p = paired(
            runs,
            [&] {
                ++round;
                std::string extra = "Changed in round " + std::to_string(round) + ".\n";
                for (int i = 0; i < changed; ++i)
                    std::ofstream(root / note_path(i * (kNotes / changed)), std::ios::binary)
                        << note_text(i, extra.c_str());
            },
            [&] { list_or_die(root); }, nullptr, walk);
        std::string what = "listing 10k, " + std::to_string(changed) + " changed";
        report(what.c_str(), p, "plain walk reading the note heads");
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

void bench_pack_install() {
    constexpr int kNotes = 3000;
    const int runs = 5;
    std::vector<qs::testing::ZipFixtureEntry> entries;
    for (int i = 0; i < kNotes; ++i) {
        qs::testing::ZipFixtureEntry entry;
        entry.name = note_path(i);
        entry.data = note_text(i);
        entries.push_back(std::move(entry));
    }
    std::string zip = qs::testing::make_zip(entries);
    fs::path root = temp_folder();
    auto clear = [&] {
        fs::remove_all(root / "Quillstack-packs");
        fs::remove_all(root / ".corvan");
    };
    auto install = [&] {
        auto vault = qs::resolve_pack_vault(root.string());
        (void)qs::create_pack_folder(vault.value(), "bench");
        auto r = qs::install_pack_from_zip(vault.value(), "bench", zip, {});
        if (!r.ok() || r->files_added.size() != kNotes) std::fprintf(stderr, "install failed\n");
    };
    // The rebuild needs the notes in place whichever of the two runs first.
    install();
    auto rebuild = [&] {
        auto r = qs::rebuild_vault_search_index(root.string());
        if (!r.ok() || r.value() != kNotes) std::fprintf(stderr, "rebuild failed\n");
    };
    report("pack install, 3,000 notes", paired(runs, clear, install, nullptr, rebuild), "rebuild of the same notes");
    // What the install must do before any indexing: write each note as a new, synced file.
    fs::path plain = root / "plain";
    auto writes = [&] {
        for (int i = 0; i < kNotes; ++i) {
            fs::create_directories((plain / note_path(i)).parent_path());
            (void)qs::create_file_complete(plain / note_path(i), entries[i].data);
        }
    };
    report("pack install, 3,000 notes",
           paired(
               runs, clear, install, [&] { fs::remove_all(plain); }, writes),
           "the same notes written as new synced files");
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace

int main() {
    // QS_BENCH_INSTALL_ONLY=1 times the pack install alone, for profiling it.
    if (!std::getenv("QS_BENCH_INSTALL_ONLY")) bench_listing();
    bench_pack_install();
    return 0;
}
