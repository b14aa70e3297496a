#include "shell/updates/minisign_signature.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "shell/updates/update_install.h"
#include "support/base64.h"
#include "testing/temp_dir.h"

namespace qs {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(QS_SOURCE_DIR) / "e2e/fixtures/update-signing";

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void write_file(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string encode_base64(std::string_view bytes) { return base64_encode(bytes); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Signs with the minisign tool itself, so the checks meet the format as it is really written.
class MinisignFiles : public ::testing::Test {
protected:
    std::string sign(const std::string& data, const std::string& flags = "",
                     const fs::path& key = kFixtures / "test.key") {
        fs::path file = dir.path() / ("data" + std::to_string(++count));
        write_file(file, data);
        std::string command = "minisign -S -q " + flags + " -s '" + key.string() + "' -m '" + file.string() +
                              "' -t 'quillstack test release' </dev/null >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return read_file(file.string() + ".minisig");
    }

    MinisignPublicKey trusted() {
        auto key = parse_minisign_public_key(read_file(kFixtures / "test.pub"));
        EXPECT_TRUE(key.ok()) << key.error();
        return *key;
    }

    testing::TempDir dir{"qs-minisign"};
    int count = 0;
};

TEST_F(MinisignFiles, ReadsThePublicKeyInBothForms) {
    std::string file = read_file(kFixtures / "test.pub");
    auto plain = parse_minisign_public_key(file);
    auto encoded = decode_minisign_public_key(encode_base64(file));
    ASSERT_TRUE(plain.ok()) << plain.error();
    ASSERT_TRUE(encoded.ok()) << encoded.error();
    EXPECT_EQ(plain->key, encoded->key);
    // The comment line names the key id in hex, most significant byte last in the blob.
    const std::uint8_t id[8] = {0xEA, 0xDC, 0x91, 0xD1, 0xC2, 0x42, 0x80, 0x20};
    EXPECT_TRUE(std::equal(std::begin(id), std::end(id), plain->key_id.begin()));

    for (std::string_view bad :
         {"", "untrusted comment: x\n", "no comment\nRWTq3JHRwkKAICzfCXuAKIckNXVXCORmZlR0WL6Pzek1hFgDuuw6jHGt\n",
          "untrusted comment: x\nnot base64!\n", "untrusted comment: x\nRWTq3JHRwkKA\n"})
        EXPECT_FALSE(parse_minisign_public_key(bad).ok()) << bad;
    EXPECT_FALSE(decode_minisign_public_key("%%%").ok());
}

TEST_F(MinisignFiles, VerifiesOnlyUntamperedSignaturesOfTheTrustedKey) {
    const std::string data =
        "\x7f"
        "ELF release bytes\n\0\1\2";
    const std::string prehashed = sign(data);
    const std::string legacy = sign(data, "-l");

    fs::path other_key = dir.path() / "other.key";
    ASSERT_EQ(std::system(("minisign -G -W -q -p '" + (dir.path() / "other.pub").string() + "' -s '" +
                           other_key.string() + "' </dev/null >/dev/null 2>&1")
                              .c_str()),
              0);
    const std::string by_other_key = sign(data, "", other_key);

    auto edit = [&](std::string text, auto change) {
        auto lines = lines_of(text);
        change(lines);
        return join_lines(lines);
    };
    auto edit_blob = [&](const std::string& text, std::size_t at, char value) {
        return edit(text, [&](std::vector<std::string>& lines) {
            std::string blob = *decode_base64(lines[1]);
            blob[at] = value;
            lines[1] = encode_base64(blob);
        });
    };

    struct Case {
        const char* what;
        std::string data;
        std::string signature;
        const char* failure;  // empty: verifies
    };
    const Case cases[] = {
        {"prehashed form", data, prehashed, ""},
        {"legacy form", data, legacy, ""},
        {"Windows line ends", data,
         edit(prehashed,
              [](auto& l) {
                  for (auto& s : l) s += "\r";
              }),
         ""},
        {"tampered file", data + "!", prehashed, "The update's signature does not match the download."},
        {"tampered file, legacy",
         "\x7f"
         "ELF other",
         legacy, "The update's signature does not match the download."},
        {"another key", data, by_other_key, "The update was signed with a key this program does not trust."},
        {"key id changed", data, edit_blob(prehashed, 2, '\x01'),
         "The update was signed with a key this program does not trust."},
        {"signature bytes changed", data, edit_blob(prehashed, 40, '\x00'),
         "The update's signature does not match the download."},
        {"prehashed flag dropped", data, edit_blob(prehashed, 1, 'd'),
         "The update's signature does not match the download."},
        {"unknown algorithm", data, edit_blob(prehashed, 1, 'x'), "The update's signature uses an unknown algorithm."},
        {"legacy relabelled as prehashed", data, edit_blob(legacy, 1, 'D'),
         "The update's signature does not match the download."},
        {"trusted comment changed", data,
         edit(prehashed, [](auto& l) { l[2] = "trusted comment: quillstack test release, altered"; }),
         "The update signature's trusted comment has been altered."},
        {"global signature swapped", data, edit(prehashed, [&](auto& l) { l[3] = lines_of(legacy)[3]; }),
         "The update signature's trusted comment has been altered."},
        {"empty text", data, "", "The update's signature is not a minisign signature."},
        {"public key instead", data, read_file(kFixtures / "test.pub"),
         "The update's signature is not a minisign signature."},
        {"no trusted comment", data, edit(prehashed, [](auto& l) { l.resize(2); }),
         "The update's signature is not a minisign signature."},
        {"not base64", data, edit(prehashed, [](auto& l) { l[1] = "RUTq3JHR!!"; }),
         "The update's signature is not a minisign signature."},
        {"short blob", data, edit(prehashed, [](auto& l) { l[1] = l[1].substr(0, 20); }),
         "The update's signature is not a minisign signature."},
        {"short global signature", data, edit(prehashed, [](auto& l) { l[3] = encode_base64("short"); }),
         "The update's signature is not a minisign signature."},
    };
    const MinisignPublicKey key = trusted();
    for (const Case& c : cases) {
        auto verified = verify_minisign(bytes_of(c.data), c.signature, key);
        if (*c.failure == '\0') {
            ASSERT_TRUE(verified.ok()) << c.what << ": " << verified.error();
            EXPECT_EQ(*verified, "quillstack test release") << c.what;
        } else {
            ASSERT_FALSE(verified.ok()) << c.what;
            EXPECT_EQ(verified.error(), c.failure) << c.what;
        }
    }
}

TEST_F(MinisignFiles, InstallsOnlyAVerifiedLinuxProgramAndLeavesNoTrace) {
    const fs::path folder = dir.path() / "bin";
    fs::create_directory(folder);
    const fs::path target = folder / "quillstack";
    const std::string installed =
        "\x7f"
        "ELF installed program";
    auto reset = [&] {
        write_file(target, installed);
        fs::permissions(target, fs::perms(0700));
    };
    const std::string release =
        "\x7f"
        "ELF new release";
    const std::string not_a_program = "MZ a Windows installer";

    struct Case {
        const char* what;
        std::string artefact;
        std::string signature;
        const char* failure;
    };
    const Case refused[] = {
        {"tampered download", release + "x", sign(release), "The update's signature does not match the download."},
        {"signed, but not a Linux program", not_a_program, sign(not_a_program), "The update is not a Linux program."},
        {"no signature", release, "", "The update's signature is not a minisign signature."},
    };
    const MinisignPublicKey key = trusted();
    for (const Case& c : refused) {
        reset();
        Status done = install_update(bytes_of(c.artefact), c.signature, key, target);
        ASSERT_FALSE(done.ok()) << c.what;
        EXPECT_EQ(done.error(), c.failure) << c.what;
        EXPECT_EQ(read_file(target), installed) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << c.what;
    }

    reset();
    const std::string signature = sign(release);
    mode_t umask_before = ::umask(077);
    Status done = install_update(bytes_of(release), signature, key, target);
    ::umask(umask_before);
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_EQ(read_file(target), release);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // A folder that is gone fails the replacement without writing anywhere else.
    Status missing = install_update(bytes_of(release), sign(release), key, folder / "gone" / "quillstack");
    ASSERT_FALSE(missing.ok());
    EXPECT_THAT(missing.error(), ::testing::StartsWith("Could not install the update: No such file or directory"));
}

// A release that carries the program and its PDF helper replaces both where an install keeps
// them (bin/ and libexec/quillstack/), or neither.
TEST_F(MinisignFiles, ReplacesTheProgramAndItsHelperTogetherOrNeither) {
    const fs::path prefix = dir.path() / "prefix";
    const fs::path bin = prefix / "bin", libexec = prefix / "libexec" / "quillstack";
    fs::create_directories(bin);
    fs::create_directories(libexec);
    const fs::path program = bin / "quillstack", helper = libexec / "quillstack-pdf-text";
    const std::string old_program =
                          "\x7f"
                          "ELF old program",
                      old_helper =
                          "\x7f"
                          "ELF old helper";
    auto reset = [&] {
        write_file(program, old_program);
        write_file(helper, old_helper);
    };
    auto bundle = [&](const std::vector<std::pair<std::string, std::string>>& entries) {
        const fs::path staging = dir.path() / ("bundle" + std::to_string(++count));
        fs::create_directory(staging);
        std::string names;
        for (const auto& [name, bytes] : entries) {
            write_file(staging / name, bytes);
            names += " '" + name + "'";
        }
        const fs::path archive = staging.string() + ".tar.gz";
        std::string command = "tar -C '" + staging.string() + "' -czf '" + archive.string() + "'" + names;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return read_file(archive);
    };
    const std::string new_program =
                          "\x7f"
                          "ELF new program",
                      new_helper =
                          "\x7f"
                          "ELF new helper";
    const MinisignPublicKey key = trusted();

    struct Case {
        const char* what;
        std::string artefact;
        bool tamper;
        const char* failure;
    };
    const Case refused[] = {
        {"tampered bundle", bundle({{"quillstack", new_program}, {"quillstack-pdf-text", new_helper}}), true,
         "The update's signature does not match the download."},
        {"an unknown file", bundle({{"quillstack", new_program}, {"evil.sh", "#!/bin/sh"}}), false,
         "The update holds an unexpected entry: evil.sh"},
        {"no program", bundle({{"quillstack-pdf-text", new_helper}}), false, "The update does not hold the program."},
        {"a helper that is no program", bundle({{"quillstack", new_program}, {"quillstack-pdf-text", "text"}}), false,
         "The update's quillstack-pdf-text is not a Linux program."},
        {"a damaged archive", bundle({{"quillstack", new_program}}).substr(0, 30), false,
         "The update could not be unpacked: the archive is cut short."},
    };
    for (const Case& c : refused) {
        reset();
        std::string signature = sign(c.artefact);
        std::string artefact = c.tamper ? c.artefact + "x" : c.artefact;
        Status done = install_update(bytes_of(artefact), signature, key, program);
        ASSERT_FALSE(done.ok()) << c.what;
        EXPECT_EQ(done.error(), c.failure) << c.what;
        EXPECT_EQ(read_file(program), old_program) << c.what;
        EXPECT_EQ(read_file(helper), old_helper) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(bin), fs::directory_iterator()), 1) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(libexec), fs::directory_iterator()), 1) << c.what;
    }

    reset();
    const std::string release = bundle({{"quillstack", new_program}, {"quillstack-pdf-text", new_helper}});
    Status done = install_update(bytes_of(release), sign(release), key, program);
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_EQ(read_file(program), new_program);
    EXPECT_EQ(read_file(helper), new_helper);
    EXPECT_EQ(std::distance(fs::directory_iterator(bin), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(libexec), fs::directory_iterator()), 1);
}

TEST(UpdateTarget, CopiesOfTheSystemsPackagesAreNotReplacedByTheProgram) {
    EXPECT_FALSE(check_self_updatable("/usr/bin/quillstack").ok());
    EXPECT_EQ(check_self_updatable("/usr/bin/quillstack").error(),
              "This copy of Quillstack is installed by the system's package manager: updates come from the "
              "system's packages.");
    testing::TempDir dir{"qs-update-target"};
    EXPECT_TRUE(check_self_updatable(dir.path() / "quillstack").ok());
}

}  // namespace
}  // namespace qs
