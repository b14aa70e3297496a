// Listing, rebuilding and one note write on generated vaults of 1k and 10k notes, each beside a
// reference measured in the same run: a plain walk that reads every file, and the same rows
// inserted by one bare SQLite transaction.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/vault_index/note_indexing.h"
#include "note_walks.h"
#include "paired_timing.h"
#include "support/sqlite_db.h"
#include "testing/command_harness.h"

namespace fs = std::filesystem;
using qs::Json;

namespace {

std::string note_text(int i) {
    std::string text =
        "---\ntitle: Note " + std::to_string(i) + "\ntype: note\ntags:\n- alpha\n- beta\ndate: 2024-01-05\n---\n\n";
    for (int line = 0; line < 12; ++line)
        text +=
            "Line " + std::to_string(line) + " of note " + std::to_string(i) + " with a few ordinary words in it.\n";
    return text;
}

fs::path make_vault(int notes) {
    std::string pattern = (fs::temp_directory_path() / "qs-bench-XXXXXX").string();
    fs::path root = fs::canonical(::mkdtemp(pattern.data()));
    for (int i = 0; i < notes; ++i) {
        fs::path folder = root / ("folder-" + std::to_string(i / 100));
        if (i % 100 == 0) fs::create_directories(folder);
        std::ofstream(folder / ("note-" + std::to_string(i) + ".md"), std::ios::binary) << note_text(i);
    }
    return root;
}

qs::testing::Answer call_vault(const char* command, const fs::path& root, Json extra = Json::object()) {
    Json args = extra;
    args["vaultRoot"] = root.string();
    auto answer = qs::testing::call(command, args);
    if (!answer.ok) std::fprintf(stderr, "%s failed: %s\n", command, answer.text.c_str());
    return answer;
}

std::size_t plain_walk_reading_every_file(const fs::path& root) {
    std::size_t bytes = 0;
    std::vector<char> buf(1 << 16);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
            bytes += static_cast<std::size_t>(in.gcount());
    }
    return bytes;
}

void bare_transaction_insert(const fs::path& file, const std::vector<qs::IndexRow>& rows) {
    fs::remove(file);
    auto db = qs::sqlite::Database::open(file.string());
    (void)db->exec(
        "CREATE TABLE documents (id TEXT PRIMARY KEY, absolute_path TEXT NOT NULL, content_hash TEXT, "
        "metadata TEXT NOT NULL, embedding TEXT, created_at TEXT DEFAULT (datetime('now')), updated_at TEXT "
        "DEFAULT (datetime('now')), body_text TEXT NOT NULL DEFAULT '')");
    (void)db->exec("BEGIN");
    auto stmt = db->prepare(
        "INSERT INTO documents (id, absolute_path, content_hash, metadata, body_text) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (const auto& row : rows) {
        stmt->reset();
        (void)stmt->bind(1, row.id)
            .bind(2, row.absolute_path)
            .bind(3, row.content_hash)
            .bind(4, row.metadata)
            .bind(5, row.body_text)
            .run();
    }
    (void)db->exec("COMMIT");
}

void bench_vault(int notes) {
    fs::path root = make_vault(notes);
    const int runs = 5;

    call_vault("rebuild_vault_search_index", root);  // creates the index first
    const std::string n = " " + std::to_string(notes);
    auto list = [&] { call_vault("list_vault_entries", root); };
    bench::report("list_vault_entries" + n,
                  bench::paired(runs, nullptr, list, nullptr, [&] { plain_walk_reading_every_file(root); }),
                  "plain walk reading every file");
    bench::report("list_vault_entries" + n,
                  bench::paired(runs, nullptr, list, nullptr, [&] { bench::plain_walk_reading_note_prefixes(root); }),
                  "plain walk reading the same prefixes");

    std::vector<qs::IndexRow> rows;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".md" || entry.path().string().find("/.corvan/") != std::string::npos) continue;
        auto row = qs::prepare_index_row(root.string(), fs::relative(entry.path(), root).string());
        if (row.ok() && row.value()) rows.push_back(*row.value());
    }
    fs::path bare = root / ".corvan" / "bare.sqlite";
    bench::report("rebuild_vault_search_index" + n,
                  bench::paired(
                      runs, nullptr, [&] { call_vault("rebuild_vault_search_index", root); }, nullptr,
                      [&] { bare_transaction_insert(bare, rows); }),
                  "same rows, one bare SQLite transaction");

    Json write_args{{"relativePath", "folder-0/note-0.md"}, {"content", note_text(0) + "Edited.\n"}};
    std::string plain = (root / "folder-0" / "plain.md").string();
    std::string text = note_text(0) + "Edited.\n";
    bench::report("write_vault_markdown_file" + n,
                  bench::paired(
                      runs * 4, nullptr, [&] { call_vault("write_vault_markdown_file", root, write_args); }, nullptr,
                      [&] {
                          int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                          (void)!::write(fd, text.data(), text.size());
                          ::fsync(fd);
                          ::close(fd);
                      }),
                  "plain synced write of the same file");

    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace

int main() {
    for (int notes : {1000, 10000}) bench_vault(notes);
    return 0;
}
