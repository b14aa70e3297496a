// The searches answered from memory must equal the searches that read every row afresh, byte for
// byte in their JSON, on a vault with every kind of row, and again after each way the index can
// change under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/vault_index/embedding_text.h"
#include "commands/vault_index/keyword_search.h"
#include "commands/vault_index/meaning_search.h"
#include "commands/vault_index/search_snapshot.h"
#include "commands/vault_index/test_support/streaming_search.h"
#include "commands/vault_index/vault_index_db.h"
#include "testing/command_harness.h"
#include "testing/temp_vault.h"
#include "testing/vault_db_probe.h"

namespace qs {
namespace {

using testing::search_vault_by_embedding_streaming;
using testing::search_vault_by_keyword_frequency_streaming;

using testing::call;

const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "Ärger", "straße", "plan", "alp", "omega", "zeta"};

// Deterministic pseudo-random numbers, so a failure can be replayed.
struct Lcg {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

std::vector<double> vector_for(Lcg& rng, bool float_exact) {
    std::vector<double> v(kEmbeddingLength);
    for (auto& x : v) {
        double value = (static_cast<double>(rng.next() % 2001) - 1000.0) / 997.0;
        x = float_exact ? static_cast<double>(static_cast<float>(value)) : value;
    }
    return v;
}

class SnapshotVault : public ::testing::Test {
protected:
    void SetUp() override {
        clear_search_snapshots();
        // Both readers must see the same clock, or the recency boost differs between them.
        test_seams::search_clock = 1'780'000'000;
        Lcg rng{42};
        std::vector<double> shared = vector_for(rng, true);  // several notes tie on it exactly
        for (int i = 0; i < 240; ++i) {
            std::string rel = (i % 3 == 0 ? "Notes/" : "") + std::string("note-") + std::to_string(i) +
                              (i % 17 == 0 ? "-alpha" : "") + ".md";
            std::string front;
            if (i % 7 == 0) front = "---\nsearchable: false\n---\n";
            else if (i % 11 == 0)
                front = "---\ntype: master\nstatus: current\ncategory: C" + std::to_string(i % 2) + "\n---\n";
            std::string body = "# Note " + std::to_string(i) + "\n";
            for (int w = 0; w < 12 + i % 9; ++w) body += std::string(kWords[rng.next() % 10]) + " ";
            write(rel, front + body + "\n");
            if (i % 5 == 0) continue;  // no vector
            embed(rel, i % 13 == 0 ? shared : vector_for(rng, i % 4 != 0));
        }
        // Rows another tool left behind: a blank search text (searched through the file), a vector
        // that overflows to infinity, one that gives NaN, and old update times.
        sql("UPDATE documents SET body_text = '' WHERE id IN ('note-1.md', 'Notes/note-3.md', 'note-4.md')");
        std::string huge(number_array_text(std::vector<double>(kEmbeddingLength, 1e308)));
        std::vector<double> mixed(kEmbeddingLength, 0.0);
        mixed[0] = 1e308;
        mixed[1] = -1e308;
        sql("UPDATE documents SET embedding = '" + huge + "' WHERE id = 'note-2.md'");
        sql("UPDATE documents SET embedding = '" + number_array_text(mixed) + "' WHERE id = 'note-8.md'");
        sql("UPDATE documents SET updated_at = '2019-03-04 05:06:07' WHERE id LIKE 'Notes/%'");
        // Rowids far apart, as deletions leave them: a table spanning many rowids is read in runs
        // of rowids by several connections, and this one must be read that way too.
        sql("UPDATE documents SET rowid = -rowid");
        sql("UPDATE documents SET rowid = -rowid * 50");
    }

    void write(const std::string& rel, const std::string& text) {
        auto r =
            call("write_vault_markdown_file", {{"vaultRoot", vault.root()}, {"relativePath", rel}, {"content", text}});
        ASSERT_TRUE(r.ok) << r.message();
    }
    void embed(const std::string& rel, const std::vector<double>& values) {
        auto r =
            call("set_vault_document_embedding",
                 {{"vaultRoot", vault.root()}, {"relativePath", rel}, {"embeddingJson", number_array_text(values)}});
        ASSERT_TRUE(r.ok) << r.message();
    }
    void sql(const std::string& statement) { testing::VaultDbProbe(vault.path()).exec(statement); }

    std::vector<std::vector<double>> meaning_queries() {
        Lcg rng{7};
        std::vector<double> ones(kEmbeddingLength, 1.0);
        // Magnitudes from 1e-8 to 1e8 and both signs: any two orders of adding the products give
        // different sums here, so a reader that adds them in an order of its own is caught.
        std::vector<double> spread(kEmbeddingLength);
        for (std::size_t i = 0; i < kEmbeddingLength; ++i)
            spread[i] = (i % 3 == 0 ? -1.0 : 1.0) * std::pow(10.0, double(int(i * 7 % 17) - 8)) * (1.0 + i / 997.0);
        return {vector_for(rng, true), vector_for(rng, false), ones, spread};
    }

    std::string meaning_json(const std::string& root, const std::vector<double>& query) {
        auto r =
            call("search_vault_by_embedding", {{"vaultRoot", root}, {"queryEmbeddingJson", number_array_text(query)}});
        EXPECT_TRUE(r.ok) << r.message();
        return r.value.dump();
    }
    std::string streaming_json(const std::string& root, const std::vector<double>& query) {
        auto r = search_vault_by_embedding_streaming(root, number_array_text(query), std::nullopt);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? Json(*r).dump() : "";
    }

    // Every query through the command (the fast path) and through the streaming reader.
    void expect_identical(const std::string& when) {
        for (const auto& query : meaning_queries()) {
            for (Json limit : {Json(), Json(0), Json(5), Json(1000)}) {
                Json args = {{"vaultRoot", vault.root()}, {"queryEmbeddingJson", number_array_text(query)}};
                std::optional<std::uint32_t> n;
                if (!limit.is_null()) {
                    args["limit"] = limit;
                    n = limit.get<std::uint32_t>();
                }
                auto fast = call("search_vault_by_embedding", args);
                auto slow = search_vault_by_embedding_streaming(vault.root(), number_array_text(query), n);
                ASSERT_TRUE(fast.ok && slow.ok()) << when;
                EXPECT_EQ(fast.value.dump(), Json(*slow).dump()) << when << ", meaning, limit " << limit.dump();
            }
        }
        for (const char* query : {"alpha", "ALPHA beta", "alp", "straße ärger plan", "note", "zeta omega gamma",
                                  "nothing-here", "a b c d"}) {
            for (Json limit : {Json(), Json(3), Json(1000)}) {
                Json args = {{"vaultRoot", vault.root()}, {"query", query}};
                std::optional<std::uint32_t> n;
                if (!limit.is_null()) {
                    args["limit"] = limit;
                    n = limit.get<std::uint32_t>();
                }
                auto fast = call("search_vault_by_keyword_frequency", args);
                auto slow = search_vault_by_keyword_frequency_streaming(vault.root(), query, n);
                ASSERT_TRUE(fast.ok && slow.ok()) << when;
                EXPECT_EQ(fast.value.dump(), Json(*slow).dump()) << when << ", keyword \"" << query << "\"";
            }
        }
    }

    void TearDown() override { test_seams::search_clock = 0; }

    testing::TempVault vault;
};

TEST_F(SnapshotVault, AnswersEqualTheStreamingReadersAfterEveryKindOfChange) {
    expect_identical("first search");
    expect_identical("warm");

    // A write through the program: the note becomes the best meaning hit and a keyword hit.
    auto query = meaning_queries()[0];
    write("fresh.md", "# Fresh\nzeta zeta zeta zeta zeta zeta zeta zeta zeta zeta\n");
    embed("fresh.md", query);
    expect_identical("after a write through the program");
    // The crafted overflowing row stays first; the new note's vector is the query itself.
    auto top = call("search_vault_by_embedding",
                    {{"vaultRoot", vault.root()}, {"queryEmbeddingJson", number_array_text(query)}, {"limit", 2}});
    EXPECT_EQ(top.value[1]["relativePath"], "fresh.md");

    // A write through a second connection that this program never saw.
    sql("UPDATE documents SET metadata = '{\"searchable\":false}' WHERE id = 'fresh.md'");
    sql("UPDATE documents SET body_text = 'quuxword quuxword' WHERE id = 'Notes/note-6.md'");
    expect_identical("after a write through another connection");
    top = call("search_vault_by_embedding",
               {{"vaultRoot", vault.root()}, {"queryEmbeddingJson", number_array_text(query)}, {"limit", 2}});
    EXPECT_NE(top.value[1]["relativePath"], "fresh.md");
    auto word = call("search_vault_by_keyword_frequency", {{"vaultRoot", vault.root()}, {"query", "quuxword"}});
    ASSERT_EQ(word.value.size(), 1u);
    EXPECT_EQ(word.value[0]["relativePath"], "Notes/note-6.md");

    // A note searched through its file follows the file, which the index does not record.
    vault.write("note-4.md", "# Note 4\nunheardof unheardof\n");
    auto from_file = call("search_vault_by_keyword_frequency", {{"vaultRoot", vault.root()}, {"query", "unheardof"}});
    ASSERT_EQ(from_file.value.size(), 1u);
    EXPECT_EQ(from_file.value[0]["relativePath"], "note-4.md");

    // Under write-ahead logging a commit may land between two connections' reads, so the table
    // is read by one connection there; a write through another connection is still seen.
    sql("PRAGMA journal_mode = WAL");
    sql("UPDATE documents SET body_text = 'walword' WHERE id = 'note-11.md'");
    expect_identical("after a write under write-ahead logging");
    word = call("search_vault_by_keyword_frequency", {{"vaultRoot", vault.root()}, {"query", "walword"}});
    ASSERT_EQ(word.value.size(), 1u);
    clear_search_snapshots();  // leaving the mode needs the file to itself
    sql("PRAGMA journal_mode = DELETE");

    auto rebuilt = call("rebuild_vault_search_index", {{"vaultRoot", vault.root()}});
    ASSERT_TRUE(rebuilt.ok) << rebuilt.message();
    expect_identical("after a rebuild");
}

TEST_F(SnapshotVault, BatchesOfStoredVectorsAreTakenInWithoutReadingTheTableAgain) {
    // A note on disk that the index has not seen: the batch indexes it on the spot.
    vault.write("Notes/unseen.md", "# Unseen\nquuxword zeta\n");
    expect_identical("warm");
    const std::uint64_t reads = test_seams::meaning_snapshot_reads.value();
    Lcg rng{99};
    const auto query = meaning_queries()[0];
    auto store = [&](const std::vector<std::pair<std::string, std::vector<double>>>& batch) {
        Json embeddings = Json::array();
        for (const auto& [rel, values] : batch)
            embeddings.push_back({{"relativePath", rel}, {"embeddingJson", number_array_text(values)}});
        return call("set_vault_document_embeddings", {{"vaultRoot", vault.root()}, {"embeddings", embeddings}});
    };

    // Notes that had no vector (taking their places among rowids far apart), vectors replaced
    // by floats and by doubles, a note excluded from search, a current master, the vector that
    // several notes tie on, a note written twice in one batch, and the note indexed on the spot.
    auto first = store({{"note-5.md", vector_for(rng, true)},
                        {"note-10.md", query},
                        {"Notes/note-6.md", vector_for(rng, false)},
                        {"note-1.md", vector_for(rng, true)},
                        {"note-14.md", query},
                        {"note-22.md", query},
                        {"note-13.md", vector_for(rng, false)},
                        {"note-26.md", vector_for(rng, true)},
                        {"note-26.md", query},
                        {"Notes/unseen.md", query}});
    ASSERT_TRUE(first.ok) << first.message();
    expect_identical("after a batch");
    auto top = call("search_vault_by_embedding",
                    {{"vaultRoot", vault.root()}, {"queryEmbeddingJson", number_array_text(query)}, {"limit", 6}});
    std::vector<std::string> ids;
    for (const auto& hit : top.value) ids.push_back(hit["relativePath"]);
    for (const char* id : {"note-10.md", "note-26.md", "Notes/unseen.md"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "note-14.md"), ids.end());
    auto word = call("search_vault_by_keyword_frequency", {{"vaultRoot", vault.root()}, {"query", "quuxword"}});
    ASSERT_EQ(word.value.size(), 1u);
    EXPECT_EQ(word.value[0]["relativePath"], "Notes/unseen.md");

    // A batch that fails at its last note stores none of it, and the kept vectors stay as they were.
    vault.write("notes.txt", "not a note\n");
    auto failed = store({{"note-20.md", query}, {"note-25.md", query}, {"notes.txt", query}});
    EXPECT_FALSE(failed.ok);
    expect_identical("after a failed batch");

    // Notes embedded again and again, as edits do: the vectors they no longer hold are let go.
    for (int round = 0; round < 20; ++round) {
        std::vector<std::pair<std::string, std::vector<double>>> batch;
        for (int i = 1; i < 32; i += 3)
            batch.push_back({"note-" + std::to_string(i) + ".md", vector_for(rng, round % 2 == 0)});
        ASSERT_TRUE(store(batch).ok);
    }
    expect_identical("after many batches");
    EXPECT_EQ(test_seams::meaning_snapshot_reads.value(), reads);

    // A commit through another connection still makes the next search read the table.
    sql("UPDATE documents SET embedding = NULL WHERE id = 'note-10.md'");
    expect_identical("after a write elsewhere");
    EXPECT_EQ(test_seams::meaning_snapshot_reads.value(), reads + 1);
}

TEST_F(SnapshotVault, AWarmSearchNeedsNoWriteLockWhileNothingChanged) {
    const auto query = meaning_queries()[1];
    const std::string before = meaning_json(vault.root(), query);
    // A writer (a rebuild in another copy of the program) holds the file's write lock without
    // committing: a search that opened and migrated the index would wait for it and then fail.
    testing::VaultDbProbe writer(vault.path());
    writer.exec("BEGIN IMMEDIATE");
    writer.exec("UPDATE documents SET metadata = '{\"searchable\":false}'");
    EXPECT_EQ(meaning_json(vault.root(), query), before);
    writer.exec("ROLLBACK");
    EXPECT_EQ(meaning_json(vault.root(), query), before);
}

TEST_F(SnapshotVault, AWarmSearchOpensNoConnectionOfItsOwnWhileNothingChanged) {
    const struct {
        const char* command;
        Json args;
    } searches[] = {
        {"search_vault_by_keyword_frequency", {{"vaultRoot", vault.root()}, {"query", "alpha beta"}}},
        {"search_vault_by_embedding",
         {{"vaultRoot", vault.root()}, {"queryEmbeddingJson", number_array_text(meaning_queries()[0])}}},
    };
    for (const auto& search : searches) {
        auto first = call(search.command, search.args);
        ASSERT_TRUE(first.ok) << search.command << ": " << first.message();
        const std::uint64_t opens = test_seams::vault_index_opens.value();
        auto warm = call(search.command, search.args);
        ASSERT_TRUE(warm.ok) << search.command;
        EXPECT_EQ(warm.value.dump(), first.value.dump()) << search.command;
        EXPECT_EQ(test_seams::vault_index_opens.value(), opens) << search.command;
        // After a commit elsewhere the search takes the whole way again, through the index.
        sql("UPDATE documents SET updated_at = '2020-01-01 00:00:00' WHERE id = 'note-5.md'");
        auto changed = call(search.command, search.args);
        ASSERT_TRUE(changed.ok) << search.command;
        EXPECT_EQ(test_seams::vault_index_opens.value(), opens + 1) << search.command;
    }
}

TEST_F(SnapshotVault, AnotherVaultOrAReplacedIndexFileGetsItsOwnAnswer) {
    const auto query = meaning_queries()[0];
    const std::string first = meaning_json(vault.root(), query);
    ASSERT_EQ(first, streaming_json(vault.root(), query));
    const std::filesystem::path index = vault.path(".corvan/index.sqlite");

    // A second vault holding a copy of the same index, in which one note now matches best.
    testing::TempVault other;
    std::filesystem::create_directories(other.path(".corvan"));
    std::filesystem::copy_file(index, other.path(".corvan/index.sqlite"));
    testing::VaultDbProbe(other.path())
        .exec("UPDATE documents SET embedding = '" + number_array_text(query) +
              "', updated_at = datetime('now') WHERE id = 'note-4.md'");
    const std::string in_other = meaning_json(other.root(), query);
    EXPECT_NE(in_other, first);
    EXPECT_EQ(in_other, streaming_json(other.root(), query));
    EXPECT_EQ(meaning_json(vault.root(), query), first);

    // The index file replaced by another (a restore from a backup, a sync tool): the connection
    // kept on the old file sees no commit, yet the answer must come from the new file.
    std::filesystem::copy_file(other.path(".corvan/index.sqlite"), vault.path(".corvan/restored.sqlite"));
    std::filesystem::rename(vault.path(".corvan/restored.sqlite"), index);
    EXPECT_EQ(meaning_json(vault.root(), query), in_other);
    EXPECT_EQ(meaning_json(vault.root(), query), streaming_json(vault.root(), query));

    // A vault folder that is gone fails as the streaming reader does, warm or not.
    std::filesystem::remove_all(other.path());
    auto gone = call("search_vault_by_embedding",
                     {{"vaultRoot", other.root()}, {"queryEmbeddingJson", number_array_text(query)}});
    auto gone_streaming = search_vault_by_embedding_streaming(other.root(), number_array_text(query), std::nullopt);
    ASSERT_FALSE(gone.ok);
    ASSERT_FALSE(gone_streaming.ok());
    EXPECT_EQ(gone.message(), gone_streaming.error());
}

TEST_F(SnapshotVault, AFaultyRowFailsTheSearchAsTheStreamingReaderDoes) {
    expect_identical("before");
    // Values another tool may leave: a blob, and text columns holding bytes that are no UTF-8,
    // also in a note that is not searchable (the readers still refuse its row).
    const char* const faults[][2] = {
        {"metadata", "X'7B7D'"},
        {"updated_at", "CAST(X'323032302D3031FF' AS TEXT)"},
        {"embedding", "CAST(X'5B312C32FF5D' AS TEXT)"},
        {"body_text", "CAST(X'616C706861C328' AS TEXT)"},
        {"id", "CAST(X'6E6F7465FF2E6D64' AS TEXT)"},
    };
    for (const char* id : {"Notes/note-9.md", "note-7.md"}) {
        for (const auto& [column, value] : faults) {
            std::string where = std::string(column) + " in " + id;
            sql(std::string("CREATE TABLE saved AS SELECT rowid AS r, * FROM documents WHERE id = '") + id + "'");
            sql(std::string("UPDATE documents SET ") + column + " = " + value + " WHERE id = '" + id + "'");
            auto fast = call("search_vault_by_keyword_frequency", {{"vaultRoot", vault.root()}, {"query", "alpha"}});
            auto slow = search_vault_by_keyword_frequency_streaming(vault.root(), "alpha", std::nullopt);
            EXPECT_EQ(fast.ok, slow.ok()) << where;
            if (!fast.ok && !slow.ok()) {
                EXPECT_EQ(fast.message(), slow.error()) << where;
            }
            std::string query = number_array_text(meaning_queries()[0]);
            auto fast_meaning =
                call("search_vault_by_embedding", {{"vaultRoot", vault.root()}, {"queryEmbeddingJson", query}});
            auto slow_meaning = search_vault_by_embedding_streaming(vault.root(), query, {});
            EXPECT_EQ(fast_meaning.ok, slow_meaning.ok()) << where;
            if (!fast_meaning.ok && !slow_meaning.ok()) {
                EXPECT_EQ(fast_meaning.message(), slow_meaning.error()) << where;
            } else if (fast_meaning.ok && slow_meaning.ok()) {
                EXPECT_EQ(fast_meaning.value.dump(), Json(*slow_meaning).dump()) << where;
            }
            EXPECT_FALSE(fast.ok && fast_meaning.ok) << where << " was read as if it were sound";

            // Once the row is mended, the snapshot answers again, and equally.
            sql(std::string("UPDATE documents SET ") + column + " = (SELECT " + column +
                " FROM saved) WHERE rowid = (SELECT r FROM saved)");
            sql("DROP TABLE saved");
            expect_identical("after mending " + where);
        }
    }
}

}  // namespace
}  // namespace qs
