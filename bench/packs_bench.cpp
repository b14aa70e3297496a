// Memory packs: unpacking a 2,000-note archive into a folder with our ZIP reader beside `unzip -q`
// on the same archive (Deflate; the same notes as Deflate64, bzip2, XZ and Zstandard), the
// whole archive install with indexing, and installing brand-kit into a fresh vault and again
// without force beside the same notes written with write_vault_markdown_file. Each figure is
// timed in turns with its reference, pair by pair (paired_timing.h).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/memory_packs/pack_commands.h"
#include "commands/memory_packs/pack_download.h"
#include "commands/memory_packs/test_support/zip_writer.h"
#include "commands/vault/notes/note_commands.h"
#include "paired_timing.h"
#include "support/safe_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string note_text(int i) {
    std::string text = "---\r\ntype: note\r\ntitle: Note " + std::to_string(i) +
                       "\r\ncategory: Bench\r\n---\r\n# Note " + std::to_string(i) + "\r\n\r\n";
    unsigned seed = static_cast<unsigned>(i) * 2654435761u;
    const char* words[] = {"brand", "voice", "plan", "budget", "client", "launch", "review", "team", "goal", "story"};
    while (text.size() < 3000) {
        seed = seed * 1103515245 + 12345;
        text += words[(seed >> 16) % 10];
        text += (seed >> 8) % 12 == 0 ? ".\r\n" : " ";
    }
    return text;
}

bool write_new_file(const fs::path& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && ok;
}

struct Fixtures {
    fs::path base;
    std::vector<std::pair<std::string, std::string>> archives;  // codec, bytes

    Fixtures() {
        std::string pattern = (fs::temp_directory_path() / "qs-bench-packs-XXXXXX").string();
        base = ::mkdtemp(pattern.data());
        fs::create_directories(base / "notes");
        std::vector<qs::testing::ZipFixtureEntry> zstd_entries;
        for (int i = 0; i < 2000; ++i) {
            std::string name = "note-" + std::to_string(i) + ".md";
            std::ofstream(base / "notes" / name, std::ios::binary) << note_text(i);
            zstd_entries.push_back({name, note_text(i), 93});
        }
        struct Tool {
            const char* codec;
            const char* command;
        } tools[] = {
            {"Deflate", "zip -q -6 ../Deflate.zip *.md"},
            {"Deflate64", "7z a -tzip -mm=Deflate64 ../Deflate64.zip *.md"},
            {"bzip2", "zip -q -Z bzip2 ../bzip2.zip *.md"},
            {"XZ", "7z a -tzip -mm=XZ ../XZ.zip *.md"},
        };
        for (const auto& t : tools) {
            std::string line = "cd '" + (base / "notes").string() + "' && " + t.command + " >/dev/null 2>&1";
            if (std::system(line.c_str()) != 0) continue;
            archives.emplace_back(t.codec, read_all(base / (std::string(t.codec) + ".zip")));
        }
        archives.emplace_back("Zstandard", qs::testing::make_zip(zstd_entries));
        std::ofstream(base / "Zstandard.zip", std::ios::binary) << archives.back().second;
    }
    ~Fixtures() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    fs::path fresh_folder() {
        static int n = 0;
        auto p = base / ("out-" + std::to_string(n++));
        fs::create_directories(p);
        return p;
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

const std::string* archive(const std::string& codec) {
    for (const auto& [c, b] : fixtures().archives)
        if (c == codec) return &b;
    return nullptr;
}

// Reading every entry and writing it as a new file into `out`. `synced` writes as a single note
// write does (a synced temporary file renamed into place); otherwise a plain exclusive create,
// as unzip writes.
void unpack_to_folder(const std::string& bytes, const fs::path& out, bool synced) {
    auto zip = qs::ZipReader::open(bytes);
    if (!zip.ok()) {
        std::fprintf(stderr, "unpacking failed: %s\n", zip.error().c_str());
        return;
    }
    for (const auto& entry : zip->entries()) {
        auto data = zip->read_entry(entry);
        bool written = data.ok() && (synced ? qs::create_file_complete(out / entry.name, data.value()).ok()
                                            : write_new_file(out / entry.name, data.value()));
        if (!written) {
            std::fprintf(stderr, "unpacking failed\n");
            return;
        }
    }
}

void unzip_to(const fs::path& out) {
    std::string archive = (fixtures().base / "Deflate.zip").string();
    std::string folder = out.string();
    char* argv[] = {const_cast<char*>("unzip"), const_cast<char*>("-q"), archive.data(),
                    const_cast<char*>("-d"),    folder.data(),           nullptr};
    pid_t pid;
    if (::posix_spawnp(&pid, "unzip", nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "unzip is not installed\n");
        return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "unzip failed\n");
}

const qs::EmbeddedPackEntry* brand_kit() {
    for (const auto& e : qs::embedded_pack_root().entries)
        if (e.path == "brand-kit") return &e;
    return nullptr;
}

void write_brand_kit_notes(const std::string& vault) {
    for (const auto& note : brand_kit()->entries) {
        std::string relative = "Quillstack-packs/" + std::string(note.path);
        if (!qs::write_vault_markdown_file(vault, relative, std::string(note.contents)).ok()) {
            std::fprintf(stderr, "write failed\n");
            return;
        }
    }
}

void bench_packs() {
    auto& f = fixtures();
    fs::path ours, theirs;
    auto fresh = [&f](fs::path& folder) { return [&f, at = &folder] { *at = f.fresh_folder(); }; };
    auto unzip = [&] { unzip_to(theirs); };
    for (const auto& [codec, bytes] : f.archives) {
        const std::string& data = bytes;
        bench::report("unpack 2,000 notes, " + codec,
                      bench::paired(
                          5, fresh(ours), [&] { unpack_to_folder(data, ours, false); }, fresh(theirs), unzip),
                      "unzip -q, the same notes as Deflate");
    }
    if (const std::string* deflate = archive("Deflate")) {
        bench::report("unpack 2,000 notes, synced creates",
                      bench::paired(
                          3, fresh(ours), [&] { unpack_to_folder(*deflate, ours, true); }, fresh(theirs), unzip),
                      "unzip -q, the same notes");
        std::optional<qs::PackVault> vault;
        bench::report("install 2,000-note archive with indexing",
                      bench::paired(
                          3,
                          [&] {
                              vault = qs::resolve_pack_vault(f.fresh_folder().string()).value();
                              (void)qs::create_pack_folder(*vault, "bench");
                          },
                          [&] {
                              auto r = qs::install_pack_from_zip(*vault, "bench", *deflate, {});
                              if (!r.ok() || r->files_added.size() != 2000) std::fprintf(stderr, "install failed\n");
                          },
                          fresh(theirs), unzip),
                      "unzip -q, the same notes");
    }
    auto write_notes = [&] { write_brand_kit_notes(theirs.string()); };
    bench::report("install brand-kit",
                  bench::paired(
                      20, fresh(ours),
                      [&] {
                          auto r = qs::install_embedded_memory_pack(ours.string(), "brand-kit", std::nullopt);
                          if (!r.ok() || r->files_added.size() != brand_kit()->entries.size())
                              std::fprintf(stderr, "install failed\n");
                      },
                      fresh(theirs), write_notes),
                  "write_vault_markdown_file of its notes");
    fs::path installed = f.fresh_folder();
    (void)qs::install_embedded_memory_pack(installed.string(), "brand-kit", std::nullopt);
    bench::report("install brand-kit again without force",
                  bench::paired(
                      20, nullptr,
                      [&] {
                          auto r = qs::install_embedded_memory_pack(installed.string(), "brand-kit", false);
                          if (!r.ok() || !r->files_added.empty()) std::fprintf(stderr, "reinstall failed\n");
                      },
                      fresh(theirs), write_notes),
                  "write_vault_markdown_file of its notes");
}

}  // namespace

int main() {
    bench_packs();
    return 0;
}
