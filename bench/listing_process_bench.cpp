// Listing a vault and opening it as an existing vault, each as a whole process (fork, work,
// exit, timed from fork to exit), beside the floor of a listing in the same run: a C walk that
// opens every note and reads its first 2 KiB. 10,000 notes of 1-6 KB in folders of 100, every
// other one without front matter (most notes people keep have none), written a day before the
// index was built, every row holding a vector as after a finished catch-up. Floor, listing and
// opening are taken in turns, five rounds; min, median and max of each, and of the ratios of
// each round. At the end the vectors are counted: opening the vault must keep every one.
//
//   listing_process_bench [notes]     the figures
//   listing_process_bench list DIR    one listing of DIR, for strace
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commands/vault/tree/vault_listing.h"
#include "commands/vault/tree/vault_preparation.h"
#include "commands/vault_index/index_rebuild.h"
#include "support/sqlite_db.h"

namespace fs = std::filesystem;

namespace {

std::string note_text(unsigned i) {
    unsigned seed = i * 2246822519u + 3;
    auto next = [&seed] { return seed = seed * 1103515245 + 12345; };
    std::size_t target = 1024 + next() % 5120;
    std::string text;
    if (i % 2 == 0) text = "---\ntitle: Note " + std::to_string(i) + "\ntype: note\nstatus: draft\n---\n\n";
    else text = "# Note " + std::to_string(i) + "\n\n";
    while (text.size() < target) text += (next() >> 6) % 9 == 0 ? "A line of ordinary words.\n" : "plan budget ";
    return text;
}

fs::path make_vault(unsigned notes) {
    std::string pattern = (fs::temp_directory_path() / "qs-bench-XXXXXX").string();
    fs::path root = fs::canonical(::mkdtemp(pattern.data()));
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 86400;
    times[1] = times[0];
    for (unsigned i = 0; i < notes; ++i) {
        fs::path folder = root / ("folder-" + std::to_string(i / 100));
        if (i % 100 == 0) fs::create_directories(folder);
        fs::path note = folder / ("note-" + std::to_string(i) + ".md");
        std::ofstream(note, std::ios::binary) << note_text(i);
        ::utimensat(AT_FDCWD, note.c_str(), times, 0);
    }
    // The rows are written in a later second than any file's last change, as in a vault whose
    // notes were there before its index.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    return root;
}

std::string vector_text() {
    std::string text = "[";
    for (int d = 0; d < 384; ++d) text += (d ? "," : "") + std::to_string(0.001 * ((d * 37) % 997) - 0.4);
    return text + "]";
}

long count_rows(const fs::path& root, const char* where) {
    auto db = qs::sqlite::Database::open((root / ".corvan/index.sqlite").string());
    if (!db.ok()) return -1;
    auto n = db->query_int64(std::string("SELECT COUNT(*) FROM documents") + where);
    return n.ok() ? static_cast<long>(n.value()) : -1;
}

void store_vectors(const fs::path& root) {
    auto db = qs::sqlite::Database::open((root / ".corvan/index.sqlite").string());
    if (!db.ok() || !db->exec("UPDATE documents SET embedding = '" + vector_text() + "'").ok())
        std::fprintf(stderr, "could not store the vectors\n");
}

// The floor: what any listing must do at the least, in plain C calls.
void head_walk(const std::string& folder, unsigned long& bytes) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    char buf[2048];
    while (struct dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::string path = folder + "/" + e->d_name;
        if (e->d_type == DT_DIR) {
            head_walk(path, bytes);
            continue;
        }
        std::size_t len = std::strlen(e->d_name);
        if (len < 4 || std::strcmp(e->d_name + len - 3, ".md") != 0) continue;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) bytes += static_cast<std::size_t>(n);
        ::close(fd);
    }
    ::closedir(dir);
}

double in_own_process(const std::function<bool()>& work) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(work() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "the measured process failed\n");
    return ms;
}

struct Spread {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    void print(const char* what, const char* unit) {
        std::sort(values.begin(), values.end());
        std::printf("  %-34s min %8.2f%s  median %8.2f%s  max %8.2f%s\n", what, values.front(), unit,
                    values[values.size() / 2], unit, values.back(), unit);
    }
};

void bench(unsigned notes) {
    fs::path root = make_vault(notes);
    const std::string text = root.string();
    (void)in_own_process([&] { return qs::rebuild_vault_search_index(text).ok(); });
    store_vectors(root);
    Spread floor, listing, opening, listing_ratio, opening_ratio;
    for (int round = 1; round <= 5; ++round) {
        double f = in_own_process([&] {
            unsigned long bytes = 0;
            head_walk(text, bytes);
            return bytes > 0;
        });
        double l = in_own_process([&] {
            auto listed = qs::list_vault_entries(text);
            return listed.ok() && listed->size() > notes;
        });
        double o = in_own_process([&] { return qs::prepare_existing_vault(text).ok(); });
        floor.add(f);
        listing.add(l);
        opening.add(o);
        listing_ratio.add(l / f);
        opening_ratio.add(o / l);
        std::printf(
            "%u notes, round %d: C head walk %7.1f ms | listing %7.1f ms (x%.2f) | "
            "prepare_existing_vault %7.1f ms (x%.2f the listing)\n",
            notes, round, f, l, l / f, o, o / l);
    }
    floor.print("C head walk", " ms");
    listing.print("listing", " ms");
    opening.print("prepare_existing_vault", " ms");
    listing_ratio.print("listing / C head walk", "x");
    opening_ratio.print("prepare_existing_vault / listing", "x");
    double load[3] = {};
    (void)::getloadavg(load, 3);
    std::printf("  rows %ld, with a vector %ld (of %u notes); load %.1f %.1f %.1f\n", count_rows(root, ""),
                count_rows(root, " WHERE embedding IS NOT NULL"), notes, load[0], load[1], load[2]);
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "list") return qs::list_vault_entries(argv[2]).ok() ? 0 : 1;
    bench(argc > 1 ? static_cast<unsigned>(std::stoul(argv[1])) : 10000u);
    return 0;
}
