#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "commands/memory_packs/deflate64.h"
#include "commands/memory_packs/pack_download.h"
#include "commands/memory_packs/test_support/zip_writer.h"
#include "testing/temp_vault.h"
#include "testing/vault_index_rows.h"

namespace qs {
namespace {

using namespace qs::testing;
namespace fs = std::filesystem;

// Text with long repeats far apart: a 48 KiB run of words, then the same run again.
std::string far_repeats() {
    std::string run;
    unsigned seed = 7;
    while (run.size() < 48 * 1024) {
        seed = seed * 1103515245 + 12345;
        run += "word" + std::to_string((seed >> 8) % 5000) + ((seed >> 4) % 7 == 0 ? "\r\n" : " ");
    }
    return "# Far repeats\n\n" + run + run;
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes an archive of a.md and notes/b.md with an outside tool, run in a folder of the test's own.
std::string tool_zip(const TempVault& dir, const std::string& command) {
    dir.write("src/a.md", far_repeats());
    dir.write("src/notes/b.md", "# B\r\n");
    std::string line = "cd '" + dir.path("src").string() + "' && rm -f ../out.zip && " + command + " >/dev/null 2>&1";
    int rc = std::system(line.c_str());
    EXPECT_EQ(rc, 0) << command;
    return read_all(dir.path("out.zip"));
}

struct Installed {
    Result<MemoryPackInstallResult> result;
    std::unique_ptr<TempVault> vault;
};

Installed install_bytes(const std::string& bytes, const ZipLimits& limits = {}) {
    auto vault = std::make_unique<TempVault>();
    auto pv = resolve_pack_vault(vault->root());
    EXPECT_TRUE(pv.ok());
    EXPECT_TRUE(create_pack_folder(pv.value(), "p").ok());
    auto result = install_pack_from_zip(pv.value(), "p", bytes, limits);
    return {std::move(result), std::move(vault)};
}

TEST(PackZipInstall, EveryCodecFromTheUsualTools) {
    struct Case {
        const char* what;
        const char* command;
    } cases[] = {
        {"stored", "zip -q -0 -r ../out.zip a.md notes"},
        {"Deflate", "zip -q -9 -r ../out.zip a.md notes"},
        {"bzip2", "zip -q -Z bzip2 -r ../out.zip a.md notes"},
        {"ZIP64 records", "zip -q -fz -r ../out.zip a.md notes"},
        {"Deflate64", "7z a -tzip -mm=Deflate64 -mx=9 ../out.zip a.md notes"},
        {"LZMA with end marker", "7z a -tzip -mm=LZMA:eos=on ../out.zip a.md notes"},
        {"LZMA without end marker", "7z a -tzip -mm=LZMA:eos=off ../out.zip a.md notes"},
        {"XZ", "7z a -tzip -mm=XZ ../out.zip a.md notes"},
        {"bzip2 from 7z", "7z a -tzip -mm=BZip2 ../out.zip a.md notes"},
    };
    for (const auto& c : cases) {
        TempVault dir;
        std::string bytes = tool_zip(dir, c.command);
        auto got = install_bytes(bytes);
        ASSERT_TRUE(got.result.ok()) << c.what << ": " << got.result.error();
        std::set<std::string> added(got.result->files_added.begin(), got.result->files_added.end());
        EXPECT_EQ(added, (std::set<std::string>{"Quillstack-packs/p/a.md", "Quillstack-packs/p/notes/b.md"})) << c.what;
        EXPECT_EQ(got.vault->read("Quillstack-packs/p/a.md"), far_repeats()) << c.what;
        EXPECT_EQ(got.vault->read("Quillstack-packs/p/notes/b.md"), "# B\r\n") << c.what;
    }
}

TEST(PackZipInstall, EncryptedAndUnknownMethodsAreRefused) {
    struct Case {
        const char* what;
        const char* command;
        const char* message;
    } cases[] = {
        {"traditional encryption", "zip -q -P secret -r ../out.zip a.md notes",
         "Could not read zip entry: a.md is encrypted"},
        {"AES", "7z a -tzip -mem=AES256 -psecret ../out.zip a.md notes", "Could not read zip entry: a.md is encrypted"},
        {"PPMd", "7z a -tzip -mm=PPMd ../out.zip a.md notes",
         "Could not read zip entry: a.md uses an unsupported compression method (PPMd)"},
    };
    for (const auto& c : cases) {
        TempVault dir;
        auto got = install_bytes(tool_zip(dir, c.command));
        ASSERT_FALSE(got.result.ok()) << c.what;
        EXPECT_EQ(got.result.error(), c.message) << c.what;
    }
    // An entry that is no note still stops the install, before any note is written.
    auto got = install_bytes(make_zip({{"first.md", "1"}, {"x.txt", "secret", 0, 1}, {"later.md", "2"}}));
    ASSERT_FALSE(got.result.ok());
    EXPECT_EQ(got.result.error(), "Could not read zip entry: x.txt is encrypted");
    EXPECT_FALSE(got.vault->exists("Quillstack-packs/p/first.md"));
    EXPECT_FALSE(got.vault->exists("Quillstack-packs/p/later.md"));
}

TEST(PackZipInstall, NamesPathsAndOrder) {
    struct Case {
        const char* what;
        std::vector<ZipFixtureEntry> entries;
        ZipFixtureOptions options;
        std::vector<std::string> added;
        std::uint32_t skipped;
    };
    ZipFixtureEntry unicode_ok{"caf\x82.md", "u"};
    unicode_ok.unicode_path = "uni\xE2\x9C\x93.md";
    // A harmless raw name whose Unicode path leads out of the pack folder.
    ZipFixtureEntry unicode_out{"out.md", "o"};
    unicode_out.unicode_path = "../../out.md";
    ZipFixtureEntry unicode_stale{"caf\x82.md", "u"};
    unicode_stale.unicode_path = "stale.md";
    unicode_stale.unicode_path_crc = 1234;
    // One name written in two code pages, each with the Unicode path it stands for.
    ZipFixtureEntry two_raw_names{"caf\x82.md", "u"};
    two_raw_names.unicode_path = "caf\xC3\xA9.md";
    two_raw_names.local_name = "caf\xE9.md";
    two_raw_names.local_extra = unicode_path_extra(crc32_of("caf\xE9.md"), "caf\xC3\xA9.md");
    ZipFixtureEntry local_extra{"extra.md", "e", 8};
    local_extra.local_extra = std::string(
        "\x99\x99\x04\x00"
        "abcd",
        8);
    std::vector<Case> cases = {
        {"normalised paths in archive order",
         {{"start-here.md", "s"},
          {"./notes/a.md", "a"},
          {"notes\\b.md", "b"},
          {"__MACOSX/x.md", "x"},
          {".DS_Store", "d"},
          {"readme.txt", "r"},
          {"folder/", ""},
          {"././c.md", "c"},
          {"//d.md", "d"},
          {"../up.md", "u"}},
         {},
         {"start-here.md", "notes/a.md", "notes/b.md", "c.md", "d.md"},
         1},
        {"notes named outside the pack count as skipped",
         {unicode_out, {"a/../../b.md", "b"}, {"C:/c.md", "c"}, {"../d.txt", "d"}, {"in.md", "i"}},
         {},
         {"in.md"},
         3},
        {"dotted and doubled separators",
         {{".//.//a.md", "a"}, {"sub//b.md", "b"}, {"./c/./d.md", "d"}, {"e/.", "x"}},
         {},
         {"a.md", "sub/b.md", "c/d.md"},
         0},
        {"code page 437 unless flagged UTF-8",
         {{"caf\x82.md", "c"}, {"na\xC3\xAFve.md", "n", 0, 1u << 11}},
         {},
         {"caf\xC3\xA9.md", "na\xC3\xAFve.md"},
         0},
        {"Unicode path extra with a matching CRC", {unicode_ok}, {}, {"uni\xE2\x9C\x93.md"}, 0},
        {"Unicode path extra with a stale CRC", {unicode_stale}, {}, {"caf\xC3\xA9.md"}, 0},
        {"local and central raw names differ under one Unicode path",
         {two_raw_names, {"b.md", "b"}},
         {},
         {"caf\xC3\xA9.md", "b.md"},
         0},
        {"Zstandard and a local extra field", {{"z.md", far_repeats(), 93}, local_extra}, {}, {"z.md", "extra.md"}, 0},
        {"ZIP64 records and a comment",
         {{"a.md", "a", 8}, {"b.md", "b"}},
         {true, "PK\x05\x06 lookalike comment", std::nullopt},
         {"a.md", "b.md"},
         0},
    };
    for (const auto& c : cases) {
        auto got = install_bytes(make_zip(c.entries, c.options));
        ASSERT_TRUE(got.result.ok()) << c.what << ": " << got.result.error();
        std::vector<std::string> expected;
        for (const auto& a : c.added) expected.push_back("Quillstack-packs/p/" + a);
        EXPECT_EQ(got.result->files_added, expected) << c.what;
        EXPECT_EQ(got.result->files_skipped, c.skipped) << c.what;
    }
    auto got = install_bytes(make_zip({{"z.md", far_repeats(), 93}}));
    EXPECT_EQ(got.vault->read("Quillstack-packs/p/z.md"), far_repeats());
}

// The index rows and the files a pack install left behind.
std::vector<std::string> pack_files(const TempVault& vault) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(vault.path("Quillstack-packs"), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), vault.path("")).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> index_ids(const TempVault& vault) {
    std::vector<std::string> ids;
    for (const auto& [id, row] : index_rows(resolve_pack_vault(vault.root())->root.text)) ids.push_back(id);
    return ids;
}

TEST(PackZipInstall, DottedNamesAreReportedAndIndexedAsWritten) {
    auto got = install_bytes(make_zip({{".//.//a.md", "a"}, {"sub//b.md", "b"}, {"./c/./d.md", "d"}}));
    ASSERT_TRUE(got.result.ok()) << got.result.error();
    std::vector<std::string> expected = {"Quillstack-packs/p/a.md", "Quillstack-packs/p/c/d.md",
                                         "Quillstack-packs/p/sub/b.md"};
    EXPECT_EQ(pack_files(*got.vault), expected);
    EXPECT_EQ(index_ids(*got.vault), expected);
}

// Where each field of central directory entry `index` lies, counted from the archive's start.
std::size_t central_entry_at(const std::string& zip, std::size_t index) {
    std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    auto le = [&](std::size_t at, int n) {
        std::size_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(zip[at + i]);
        return v;
    };
    std::size_t at = le(end + 16, 4);
    for (std::size_t i = 0; i < index; ++i) at += 46 + le(at + 28, 2) + le(at + 30, 2) + le(at + 32, 2);
    return at;
}

std::string patched(std::string zip, std::size_t entry, std::size_t field, std::uint32_t value) {
    std::size_t at = central_entry_at(zip, entry) + field;
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return zip;
}

constexpr std::size_t kCompressedSizeField = 20, kLocalOffsetField = 42;

// An archive that any check refuses leaves the vault as it was: no note written, no row indexed.
TEST(PackZipInstall, HostileArchivesAreRefusedBeforeAnythingIsWritten) {
    // The one small Deflate entry that all three central entries name, as in a quoted-overlap bomb.
    ZipFixtureEntry shared{"a.md", std::string(4000, 'a'), 8};
    std::string three_alike = make_zip({shared, shared, shared});
    three_alike = patched(patched(three_alike, 1, kLocalOffsetField, 0), 2, kLocalOffsetField, 0);
    std::string pair = make_zip({{"a.md", "hello"}, {"b.md", "world"}});
    ZipFixtureEntry bad_crc{"second.md", "two", 8};
    bad_crc.crc32 = 42;
    ZipFixtureEntry bad_name{"bad\xFF.md", "x"};
    bad_name.flags = 1u << 11;
    ZipFixtureEntry other_local_name{"caf\x82.md", "u"};
    other_local_name.unicode_path = "caf\xC3\xA9.md";
    other_local_name.local_name = "caf\xE9.md";
    other_local_name.local_extra = unicode_path_extra(crc32_of("caf\xE9.md"), "other.md");
    ZipFixtureEntry link{"link.md", "/etc/passwd"};
    link.external_attributes = 0120777u << 16;
    // An earlier archive in front of one whose end record claims a longer comment than it has.
    std::string cut_comment = make_zip({{"hidden.md", "h"}}) + make_zip({{"shown.md", "s"}}, {false, "", 40});
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"entries sharing one entry's data", three_alike, "Invalid zip: the entries a.md and a.md overlap"},
        {"a central entry pointing at another's local header", patched(pair, 1, kLocalOffsetField, 0),
         "Invalid zip: the local header of b.md does not match its central directory entry"},
        {"data running into the next entry", patched(pair, 0, kCompressedSizeField, 40),
         "Invalid zip: the entries a.md and b.md overlap"},
        {"data running into the central directory", patched(pair, 1, kCompressedSizeField, 60),
         "Invalid zip: the data of b.md runs into the central directory"},
        {"a later note that is not UTF-8", make_zip({{"first.md", "1"}, {"second.md", "a\xFF"}, {"third.md", "3"}}),
         "Could not read zip entry data: second.md: stream did not contain valid UTF-8"},
        {"a name flagged UTF-8 that is not", make_zip({{"first.md", "1"}, bad_name}), "Invalid pack file name"},
        {"a later CRC-32 mismatch", make_zip({{"first.md", "1"}, bad_crc}),
         "Could not read zip entry data: second.md: CRC-32 mismatch"},
        {"two entries that normalise alike", make_zip({{"a.md", "first"}, {"b.md", "b"}, {"./a.md", "second"}}),
         "Invalid zip: more than one entry is named a.md"},
        {"doubled separators alike", make_zip({{"sub//b.md", "1"}, {"sub/./b.md", "2"}}),
         "Invalid zip: more than one entry is named sub/b.md"},
        {"a local Unicode path naming another file", make_zip({other_local_name}),
         "Invalid zip: the local header of caf\xC3\xA9.md does not match its central directory entry"},
        {"an end record whose comment runs past the end", cut_comment,
         "Invalid zip: the comment of the end of central directory record runs past the end of the archive"},
        {"a symbolic link, then a note through it", make_zip({link, {"link.md/x.md", "x"}}),
         "Could not read zip entry: link.md is a symbolic link"},
        {"a note that another note's path runs through", make_zip({{"a.md", "a"}, {"a.md/b.md", "b"}}),
         "Invalid zip: a.md is both a note and a folder"},
    };
    for (const auto& c : cases) {
        auto got = install_bytes(c.bytes);
        ASSERT_FALSE(got.result.ok()) << c.what;
        EXPECT_EQ(got.result.error(), c.message) << c.what;
        EXPECT_EQ(pack_files(*got.vault), std::vector<std::string>{}) << c.what;
        EXPECT_EQ(index_ids(*got.vault), std::vector<std::string>{}) << c.what;
    }
}

// Bytes in front of the archive (a self-extracting stub, padding) shift every offset; the reader
// finds the directory where it ends and reads the entries as the usual readers do.
TEST(PackZipInstall, ArchivesWithBytesInFront) {
    TempVault dir;
    std::string tool = tool_zip(dir, "zip -q -9 -r ../out.zip a.md notes");
    dir.write("stub", std::string(3000, '\x7f') + "MZ stub");
    std::string line = "cd '" + dir.path("").string() + "' && cat stub out.zip > sfx.zip && zip -q -A sfx.zip";
    ASSERT_EQ(std::system(line.c_str()), 0);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"padding before a tool's archive", std::string(1000, '\0') + tool},
        {"a stub with the offsets adjusted by the tool", read_all(dir.path("sfx.zip"))},
        {"a stub before ZIP64 records",
         "#!/bin/sh\nexit 0\n" +
             make_zip({{"a.md", far_repeats(), 8}, {"notes/b.md", "# B\r\n"}}, {true, "", std::nullopt})},
    };
    for (const auto& c : cases) {
        auto got = install_bytes(c.bytes);
        ASSERT_TRUE(got.result.ok()) << c.what << ": " << got.result.error();
        EXPECT_EQ(got.vault->read("Quillstack-packs/p/a.md"), far_repeats()) << c.what;
        EXPECT_EQ(got.vault->read("Quillstack-packs/p/notes/b.md"), "# B\r\n") << c.what;
    }
}

// The address space this process has mapped or reserved. A sanitizer build reserves terabytes of
// it for its shadow memory at start, so a limit below that stops every later mapping at once.
std::size_t address_space_in_use() {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kib = 0;
    while (status >> key) {
        if (key == "VmSize:") {
            status >> kib;
            break;
        }
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return kib * 1024;
}

// An LZMA header may ask for a dictionary of up to 4 GiB, which the decoder would allocate at
// once; the entry is read in a child process that may map 1 GiB more than it holds already.
TEST(PackZipInstall, LzmaDictionaryIsNoLargerThanTheEntry) {
    TempVault dir;
    std::string zip = tool_zip(dir, "7z a -tzip -mm=LZMA ../out.zip a.md notes");
    auto le = [&](std::size_t at, int n) {
        std::size_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(zip[at + i]);
        return v;
    };
    // The first entry's data: its 4-byte LZMA header, then the properties byte and the dictionary size.
    std::size_t dictionary = 30 + le(26, 2) + le(28, 2) + 5;
    for (int i = 0; i < 4; ++i) zip[dictionary + i] = static_cast<char>(i == 3 ? 0xFF : 0);
    const std::size_t in_use = address_space_in_use();
    ASSERT_GT(in_use, 0u);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{in_use + (std::size_t{1} << 30), in_use + (std::size_t{1} << 30)};
        ::setrlimit(RLIMIT_AS, &limit);
        auto reader = ZipReader::open(zip);
        auto data = reader.ok() ? reader->read_entry(reader->entries().front()) : Result<std::string>(fail("open"));
        ::_exit(data.ok() && data.value() == far_repeats() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

std::string zstd_zeros(std::size_t total) {
    ZSTD_CCtx* c = ZSTD_createCCtx();
    std::string zeros(1 << 20, '\0'), out, buf(ZSTD_CStreamOutSize(), '\0');
    for (std::size_t done = 0; done < total; done += zeros.size()) {
        ZSTD_inBuffer in{zeros.data(), zeros.size(), 0};
        while (in.pos < in.size) {
            ZSTD_outBuffer o{buf.data(), buf.size(), 0};
            ZSTD_compressStream2(c, &o, &in, ZSTD_e_continue);
            out.append(buf.data(), o.pos);
        }
    }
    for (;;) {
        ZSTD_inBuffer in{nullptr, 0, 0};
        ZSTD_outBuffer o{buf.data(), buf.size(), 0};
        std::size_t left = ZSTD_compressStream2(c, &o, &in, ZSTD_e_end);
        out.append(buf.data(), o.pos);
        if (left == 0) break;
    }
    ZSTD_freeCCtx(c);
    return out;
}

TEST(PackZipInstall, DamageAndLimits) {
    ZipFixtureEntry bad_crc{"a.md", "hello", 8};
    bad_crc.crc32 = 42;
    ZipFixtureEntry too_big{"big.md", "x"};
    too_big.size = (16u << 20) + 1;
    ZipFixtureEntry short_claim{"short.md", far_repeats(), 8};
    short_claim.size = 100;
    // A stored entry holding a Zstandard stream of 512 MiB of zeros, relabelled as Zstandard.
    ZipFixtureEntry bomb{"bomb.md", zstd_zeros(512u << 20)};
    bomb.method = 93;
    bomb.size = 1000;
    bomb.crc32 = 0;
    std::vector<ZipFixtureEntry> many;
    for (int i = 0; i <= 10000; ++i) many.push_back({"n" + std::to_string(i) + ".md", ""});
    struct Case {
        const char* what;
        std::string bytes;
        ZipLimits limits;
        const char* message;
    } cases[] = {
        {"not a zip", "<html>not found</html>", {}, "Invalid zip: no end of central directory record was found"},
        {"empty body", "", {}, "Invalid zip: the data is too short to be a zip archive"},
        {"CRC-32 mismatch", make_zip({bad_crc}), {}, "Could not read zip entry data: a.md: CRC-32 mismatch"},
        {"declared size over the entry cap",
         make_zip({too_big}),
         {},
         "Could not read zip entry: big.md unpacks to more than 16777216 bytes"},
        {"data longer than declared",
         make_zip({short_claim}),
         {},
         "Could not read zip entry data: short.md: Deflate data is longer than its declared size"},
        {"bomb",
         make_zip({bomb}),
         {},
         "Could not read zip entry data: bomb.md: Zstandard data is longer than its declared size"},
        {"too many entries", make_zip(many), {}, "Invalid zip: the archive holds more than 10000 entries"},
        {"archive total over its cap",
         make_zip({{"a.md", std::string(600, 'a')}, {"b.md", std::string(600, 'b')}}),
         {10, 1000, 1000},
         "Could not read zip entry data: the archive unpacks to more than 1000 bytes"},
        {"truncated archive",
         make_zip({{"a.md", "hello"}}).substr(10),
         {},
         "Invalid zip: the central directory is damaged"},
    };
    for (const auto& c : cases) {
        auto got = install_bytes(c.bytes, c.limits);
        ASSERT_FALSE(got.result.ok()) << c.what;
        EXPECT_EQ(got.result.error(), c.message) << c.what;
    }
}

// Deflate64's own codes, in streams written bit by bit: length code 285 with 16 extra bits and
// the distance codes 30 and 31, which plain deflate does not have.
class BitWriter {
public:
    void bits(std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bit((v >> i) & 1);
    }
    void code(std::uint32_t c, int n) {
        for (int i = n - 1; i >= 0; --i) bit((c >> i) & 1);
    }
    void literal(unsigned char c) { c < 144 ? code(0x30 + c, 8) : code(0x190 + (c - 144), 9); }
    void align() {
        while (m_count) bit(0);
    }
    void byte(unsigned char b) { m_out += static_cast<char>(b); }
    std::string done() {
        align();
        return m_out;
    }

private:
    void bit(unsigned b) {
        m_acc |= b << m_count;
        if (++m_count == 8) {
            m_out += static_cast<char>(m_acc);
            m_acc = 0;
            m_count = 0;
        }
    }
    std::string m_out;
    unsigned m_acc = 0;
    int m_count = 0;
};

TEST(Inflate64, OwnCodesAndFaults) {
    std::string head(50000, '\0');
    for (std::size_t i = 0; i < head.size(); ++i) head[i] = static_cast<char>('a' + (i * 7919 % 26));
    BitWriter w;
    // A stored block with the head, then a fixed block with the long copies.
    w.bits(0, 1);
    w.bits(0, 2);
    w.align();
    w.byte(50000 & 0xFF), w.byte(50000 >> 8), w.byte(~50000 & 0xFF), w.byte((~50000 >> 8) & 0xFF);
    for (char c : head) w.byte(static_cast<unsigned char>(c));
    w.bits(1, 1);
    w.bits(1, 2);
    w.code(0xC5, 8);  // 285
    w.bits(997, 16);  // length 3 + 997
    w.code(31, 5);    // distance 49153 + extra
    w.bits(100, 14);
    w.code(0xC5, 8);
    w.bits(0, 16);  // length 3
    w.code(30, 5);  // distance 32769 + extra
    w.bits(5, 14);
    w.code(0, 7);  // end of block
    std::string stream = w.done();

    std::string expected = head;
    for (int i = 0; i < 1000; ++i) expected += expected[expected.size() - 49253];
    for (int i = 0; i < 3; ++i) expected += expected[expected.size() - 32774];
    auto ok = inflate64(stream, expected.size());
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok.value(), expected);

    struct Case {
        const char* what;
        std::string data;
        std::uint64_t size;
        const char* message;
    } cases[] = {
        {"declared size too small", stream, expected.size() - 1,
         "Deflate64 data is damaged: it is longer than its declared size"},
        {"declared size too large", stream, expected.size() + 1, "Deflate64 data is shorter than its declared size"},
        {"cut short", stream.substr(0, stream.size() - 3), expected.size(),
         "Deflate64 data is damaged: it ends too early"},
        {"block type 3", std::string(1, '\x07'), 0, "Deflate64 data is damaged: an invalid block type"},
    };
    for (const auto& c : cases) {
        auto r = inflate64(c.data, c.size);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), c.message) << c.what;
    }
    BitWriter far;
    far.bits(1, 1);
    far.bits(1, 2);
    far.literal('x');
    far.code(0xC5, 8);
    far.bits(0, 16);
    far.code(4, 5);  // distance 5, with one byte written
    far.bits(0, 1);
    far.code(0, 7);
    auto r = inflate64(far.done(), 4);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Deflate64 data is damaged: a distance reaches before the start");
}

}  // namespace
}  // namespace qs
