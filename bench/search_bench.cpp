// Meaning and keyword search on generated vaults of 1k, 10k and 50k notes, each figure beside
// references measured in the same run on the same database file:
//   meaning search  — the bare scan of the stored vectors (storage floor) and a dot product over
//                     the same vectors already in memory as floats (compute floor);
//   keyword search  — the bare scan of the search texts and an FTS5 query over the same texts;
//   storing one embedding — a bare UPDATE of the same row.
// Prints p50 and p95 in milliseconds and each figure's ratio to its reference.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "commands/vault_index/embedding_text.h"
#include "commands/vault_index/keyword_search.h"
#include "commands/vault_index/meaning_search.h"
#include "commands/vault_index/search_snapshot.h"
#include "commands/vault_index/test_support/streaming_search.h"
#include "testing/command_harness.h"

namespace fs = std::filesystem;
using qs::Json;

namespace {

constexpr std::size_t kDim = qs::kEmbeddingLength;

const char* const kWords[] = {
    "project", "meeting", "budget",  "design",  "report",   "customer", "release", "market", "story",   "draft",
    "review",  "plan",    "quarter", "launch",  "feedback", "product",  "team",    "goal",   "brand",   "voice",
    "notes",   "idea",    "summary", "account", "invoice",  "travel",   "recipe",  "garden", "reading", "writing",
    "the",     "and",     "with",    "for",     "from",     "into",     "about",   "after",  "before",  "while",
};

struct Stats {
    double p50, p95;
};

Stats percentiles(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * (ms.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.95)};
}

Stats measure(int runs, const std::function<void()>& work) {
    work();  // warm the page cache and the statement paths
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return percentiles(std::move(ms));
}

std::vector<double> unit_vector(std::mt19937_64& rng) {
    std::normal_distribution<double> dist;
    std::vector<double> v(kDim);
    double norm = 0;
    for (auto& x : v) {
        x = dist(rng);
        norm += x * x;
    }
    for (auto& x : v) x /= std::sqrt(norm);
    return v;
}

std::string note_text(std::mt19937_64& rng, int i) {
    std::string text;
    if (i % 5 == 0)
        text += "---\ntitle: Note " + std::to_string(i) +
                "\ntype: note\ncategory: Work\ntags:\n- alpha\n- beta\n"
                "date: 2024-01-05\n---\n\n";
    text += "# Note " + std::to_string(i) + "\n\n";
    std::size_t target = 2000 + rng() % 4000;  // a few KB
    while (text.size() < target) {
        for (int w = 0; w < 12; ++w) {
            text += kWords[rng() % std::size(kWords)];
            text += ' ';
        }
        text += "\n";
    }
    return text;
}

struct Vault {
    fs::path root;
    std::vector<std::vector<float>> floats;
    std::string sample_id;
};

Vault make_vault(int notes) {
    std::string pattern = (fs::temp_directory_path() / "qs-search-bench-XXXXXX").string();
    Vault v;
    v.root = fs::canonical(::mkdtemp(pattern.data()));
    std::mt19937_64 rng(notes);
    for (int i = 0; i < notes; ++i) {
        fs::path folder = v.root / ("folder-" + std::to_string(i / 200));
        if (i % 200 == 0) fs::create_directories(folder);
        std::ofstream(folder / ("note-" + std::to_string(i) + ".md"), std::ios::binary) << note_text(rng, i);
    }
    auto rebuilt = qs::testing::call("rebuild_vault_search_index", {{"vaultRoot", v.root.string()}});
    if (!rebuilt.ok) std::fprintf(stderr, "rebuild failed: %s\n", rebuilt.text.c_str());

    // Every note gets a deterministic unit vector, stored as the store command writes it.
    sqlite3* db;
    sqlite3_open((v.root / ".corvan/index.sqlite").c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ids;
    sqlite3_prepare_v2(db, "SELECT id FROM documents ORDER BY id", -1, &ids, nullptr);
    std::vector<std::string> all;
    while (sqlite3_step(ids) == SQLITE_ROW)
        all.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(ids, 0)));
    sqlite3_finalize(ids);
    sqlite3_stmt* update;
    sqlite3_prepare_v2(db, "UPDATE documents SET embedding = ?1 WHERE id = ?2", -1, &update, nullptr);
    for (const auto& id : all) {
        auto vec = unit_vector(rng);
        v.floats.emplace_back(vec.begin(), vec.end());
        std::string text = qs::number_array_text(vec);
        sqlite3_bind_text(update, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    v.sample_id = all.empty() ? "" : all[all.size() / 2];
    return v;
}

// Reads every row of a query and touches each text value, as a search must at least do.
std::size_t bare_scan(const fs::path& root, const char* sql) {
    sqlite3* db;
    sqlite3_open_v2((root / ".corvan/index.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    std::size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char* t = sqlite3_column_text(stmt, c);
            int n = sqlite3_column_bytes(stmt, c);
            if (t && n) bytes += t[n - 1];
        }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return bytes;
}

void report(const char* what, Stats ours, Stats reference, const char* reference_name) {
    std::printf("| %-40s | %9.2f | %9.2f | %-38s | %9.2f | %5.2fx |\n", what, ours.p50, ours.p95, reference_name,
                reference.p50, ours.p50 / reference.p50);
}

}  // namespace

// Resident memory of this process in KiB, from /proc.
long resident_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Times `work` alone, each run just after `change` has committed a write to the index.
Stats measure_after(int runs, const std::function<void()>& change, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        change();
        auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return percentiles(std::move(ms));
}

// Stores a new vector for one note through a connection of its own, as a save by another copy of
// the program would.
void change_one_row(const fs::path& root, const std::string& id, const std::string& vector_text) {
    sqlite3* db;
    sqlite3_open((root / ".corvan/index.sqlite").c_str(), &db);
    sqlite3_stmt* stmt;
    sqlite3_prepare_v2(db, "UPDATE documents SET embedding = ?1, updated_at = datetime('now') WHERE id = ?2", -1, &stmt,
                       nullptr);
    sqlite3_bind_text(stmt, 1, vector_text.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, id.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

double once_ms(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int main(int argc, char** argv) {
    std::vector<int> sizes = {1000, 10000, 50000};
    if (argc > 1) sizes = {std::atoi(argv[1])};
    std::printf("| notes | figure | p50 ms | p95 ms | reference | ref p50 ms | ratio |\n");
    for (int n : sizes) {
        Vault v = make_vault(n);
        std::string root = v.root.string();
        int runs = n >= 50000 ? 10 : 25;
        std::mt19937_64 rng(7);
        std::vector<double> query = unit_vector(rng);
        std::string query_json = qs::number_array_text(query);
        std::printf("|-- %d notes --|\n", n);

        auto meaning_call = [&] {
            auto a = qs::testing::call("search_vault_by_embedding",
                                       {{"vaultRoot", root}, {"queryEmbeddingJson", query_json}, {"limit", 40}});
            if (!a.ok || a.value.size() != 40) std::fprintf(stderr, "meaning search failed: %s\n", a.text.c_str());
        };
        // The first search of a vault reads its snapshot; later ones answer from memory.
        qs::clear_search_snapshots();
        long before_kib = resident_kib();
        double meaning_cold = once_ms(meaning_call);
        long meaning_kib = resident_kib() - before_kib;
        Stats meaning = measure(runs, meaning_call);
        Stats meaning_streaming = measure(runs, [&] {
            auto a = qs::testing::search_vault_by_embedding_streaming(root, query_json, 40);
            if (!a.ok()) std::fprintf(stderr, "streaming meaning search failed: %s\n", a.error().c_str());
        });
        Stats storage = measure(runs, [&] { bare_scan(v.root, "SELECT embedding FROM documents"); });
        std::vector<float> qf(query.begin(), query.end());
        Stats compute = measure(runs, [&] {
            std::vector<std::pair<float, std::size_t>> scores;
            scores.reserve(v.floats.size());
            for (std::size_t i = 0; i < v.floats.size(); ++i) {
                float dot = 0;
                for (std::size_t k = 0; k < kDim; ++k) dot += qf[k] * v.floats[i][k];
                scores.emplace_back(dot, i);
            }
            std::partial_sort(scores.begin(), scores.begin() + std::min<std::size_t>(40, scores.size()), scores.end(),
                              [](auto& a, auto& b) { return a.first > b.first; });
        });
        std::vector<std::string> changed_vectors;
        for (int i = 0; i < 2; ++i) changed_vectors.push_back(qs::number_array_text(unit_vector(rng)));
        int change_count = 0;
        auto change = [&] { change_one_row(v.root, v.sample_id, changed_vectors[change_count++ % 2]); };
        Stats meaning_changed = measure_after(runs, change, meaning_call);
        report("meaning search (limit 40)", meaning, meaning_streaming, "the same search, streaming read");
        report("meaning search after one change", meaning_changed, meaning_streaming,
               "the same search, streaming read");
        report("meaning search (limit 40)", meaning, storage, "bare scan SELECT embedding");
        report("meaning search (limit 40)", meaning, compute, "dot products over floats in memory");

        auto keyword = [&](const char* q) {
            return measure(runs, [&] {
                auto a = qs::testing::call("search_vault_by_keyword_frequency", {{"vaultRoot", root}, {"query", q}});
                if (!a.ok) std::fprintf(stderr, "keyword search failed: %s\n", a.text.c_str());
            });
        };
        before_kib = resident_kib();
        double keyword_cold = once_ms([&] {
            qs::testing::call("search_vault_by_keyword_frequency", {{"vaultRoot", root}, {"query", "budget"}});
        });
        long keyword_kib = resident_kib() - before_kib;
        Stats one = keyword("budget");
        Stats one_streaming = measure(runs, [&] {
            auto a = qs::testing::search_vault_by_keyword_frequency_streaming(root, "budget", std::nullopt);
            if (!a.ok()) std::fprintf(stderr, "streaming keyword search failed: %s\n", a.error().c_str());
        });
        Stats three = keyword("budget Review launch");
        Stats one_changed = measure_after(runs, change, [&] {
            auto a = qs::testing::call("search_vault_by_keyword_frequency", {{"vaultRoot", root}, {"query", "budget"}});
            if (!a.ok) std::fprintf(stderr, "keyword search failed: %s\n", a.text.c_str());
        });
        Stats body_scan = measure(runs, [&] { bare_scan(v.root, "SELECT body_text FROM documents"); });

        // The same texts in an FTS5 table of a database of their own, built in this run.
        fs::path fts_file = v.root / "fts-reference.sqlite";
        {
            sqlite3* db;
            sqlite3_open(fts_file.c_str(), &db);
            std::string attach = "ATTACH '" + (v.root / ".corvan/index.sqlite").string() + "' AS idx";
            sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(db,
                         "CREATE VIRTUAL TABLE fts USING fts5(id, body);"
                         "INSERT INTO fts SELECT id, body_text FROM idx.documents;",
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        auto fts = [&](const char* match) {
            return measure(runs, [&] {
                sqlite3* db;
                sqlite3_open_v2(fts_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
                sqlite3_stmt* stmt;
                sqlite3_prepare_v2(db, "SELECT id, bm25(fts) AS r FROM fts WHERE fts MATCH ?1 ORDER BY r LIMIT 24", -1,
                                   &stmt, nullptr);
                sqlite3_bind_text(stmt, 1, match, -1, SQLITE_STATIC);
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                }
                sqlite3_finalize(stmt);
                sqlite3_close(db);
            });
        };
        Stats fts_one = fts("budget");
        Stats fts_three = fts("budget review launch");
        report("keyword search, 1 term", one, one_streaming, "the same search, streaming read");
        report("keyword search, 1 term, after one change", one_changed, one_streaming,
               "the same search, streaming read");
        report("keyword search, 1 term", one, body_scan, "bare scan SELECT body_text");
        report("keyword search, 1 term", one, fts_one, "FTS5 MATCH, same texts");
        report("keyword search, 3 terms", three, body_scan, "bare scan SELECT body_text");
        report("keyword search, 3 terms", three, fts_three, "FTS5 MATCH, same texts");

        std::string one_vec = qs::number_array_text(unit_vector(rng));
        Stats store = measure(runs, [&] {
            auto a =
                qs::testing::call("set_vault_document_embedding",
                                  {{"vaultRoot", root}, {"relativePath", v.sample_id}, {"embeddingJson", one_vec}});
            if (!a.ok) std::fprintf(stderr, "store failed: %s\n", a.text.c_str());
        });
        Stats bare_store = measure(runs, [&] {
            sqlite3* db;
            sqlite3_open((v.root / ".corvan/index.sqlite").c_str(), &db);
            sqlite3_stmt* stmt;
            sqlite3_prepare_v2(db, "UPDATE documents SET embedding = ?1, updated_at = datetime('now') WHERE id = ?2",
                               -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, one_vec.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, v.sample_id.c_str(), -1, SQLITE_STATIC);
            sqlite3_step(stmt);
            sqlite3_finalize(stmt);
            sqlite3_close(db);
        });
        report("storing one embedding", store, bare_store, "bare UPDATE of the same row");
        std::printf("| %d | first meaning search (cold) | %9.2f | | resident memory added | %ld KiB | |\n", n,
                    meaning_cold, meaning_kib);
        std::printf("| %d | first keyword search (cold) | %9.2f | | resident memory added | %ld KiB | |\n", n,
                    keyword_cold, keyword_kib);
        std::error_code ec;
        fs::remove_all(v.root, ec);
    }
    return 0;
}
