/*
 * Checks PDF import from the command down to the worker process. Command tests send a request
 * through the harness and compare the reply's text or refusal, while the limit and crash tests
 * call run_pdf_text_worker directly so that they can pass limits of their own. Misbehaving readers
 * are shell scripts that write the worker's protocol, passed as the worker path or named in
 * QS_PDF_TEXT_WORKER. That variable belongs to the whole process, so it has to be unset before the
 * real reader is used again. The dropped-PDF tests add a cache folder of their own and check that
 * it ends up empty; the last test covers base64 decoding alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "commands/vault/pdf/pdf_text.h"
#include "commands/vault/pdf/pdf_text_process.h"
#include "commands/vault/test_support/pdf_fixtures.h"
#include "lib/app_config.h"
#include "testing/command_harness.h"
#include "testing/temp_vault.h"

namespace qs {
namespace {

using qs::testing::TempVault;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Compared as a whole message, so the 21 has to match the page count of long.pdf.
const std::string kTooMany21 =
    "This PDF has 21 pages. Quillstack imports PDFs up to 20 pages so the vault note stays usable for search and "
    "AI chat. Split the document or export a shorter section, then try again.";
const std::string kNoText =
    "This PDF has no extractable text (it may be scanned images only). OCR is not supported yet.";

// Goes through the command by name, so the path checks, the worker run and the wording of each
// refusal are exercised together.
testing::Answer extract(const std::string& path) {
    return testing::call("extract_pdf_plain_text_from_path", {{"absolutePath", path}});
}

// A stand-in for the worker that misbehaves the way a broken parser might.
std::string fake_worker(const TempVault& dir, const std::string& name, const std::string& script) {
    // The script is executed directly, not handed to a shell, so it needs both the #! line and the
    // execute permission set below.
    dir.write(name, "#!/bin/sh\n" + script + "\n");
    std::filesystem::permissions(dir.path(name), std::filesystem::perms::owner_all);
    return dir.path(name).string();
}

// Sample documents shared by the tests. googletest builds a new fixture object for every test, so
// each one gets its own folder and may add or overwrite files freely.
class PdfText : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("plan.pdf", testing::text_pdf({{"Quarterly plan", "Budget (draft)"}, {"Second page words"}}));
        // The upper-case extension has to be accepted, and the blank line and trailing spaces have
        // to be gone from the text: "Report body" is all that is expected.
        dir.write("Report.PDF", testing::text_pdf({{"  ", "Report body  "}}));
        // Twenty and twenty-one pages sit on the two sides of the page limit.
        dir.write("twenty.pdf", testing::numbered_text_pdf(20));
        dir.write("long.pdf", testing::numbered_text_pdf(21));
        dir.write("scan.pdf", testing::image_only_pdf());
        dir.write("fake.pdf", "this is plain text, not a PDF\n");
        // Half of the bytes keep the start of a valid PDF but lose its end, where the reader looks
        // for the cross-reference table.
        std::string whole = testing::numbered_text_pdf(3);
        dir.write("cut.pdf", whole.substr(0, whole.size() / 2));
        // A valid PDF under the wrong extension, and below it a folder with the right one: each
        // must be refused for what is wrong with the path, with no word about the content.
        dir.write("report.pdf.txt", whole);
        dir.mkdir("scans.pdf");
    }
    TempVault dir;
};

TEST_F(PdfText, EachDocumentGivesItsOutcome) {
    struct Case {
        std::string path;
        bool ok;
        std::string expected;  // the text, or the whole message
    };
    // The first case also fixes the joining rule: lines of a page are separated by one line break,
    // pages by a blank line. The parentheses in "Budget (draft)" delimit strings in PDF syntax, so
    // they show that escaping survives the trip.
    const Case cases[] = {
        {"plan.pdf", true, "Quarterly plan\nBudget (draft)\n\nSecond page words"},
        {"Report.PDF", true, "Report body"},
        {"long.pdf", false, kTooMany21},
        {"scan.pdf", false, kNoText},
        {"report.pdf.txt", false, "Not a PDF file."},
        {"scans.pdf", false, "Not a file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto a = extract(dir.path(c.path).string());
        EXPECT_EQ(a.ok, c.ok);
        EXPECT_EQ(a.message(), c.expected);
    }
}

// Page trees and pages as documents from the wild have them: a count the reader cannot use, a
// NUL inside the text, crop boxes that show nothing, a page that cannot be read.
TEST_F(PdfText, BrokenPageTreesAndOddPagesGiveTheirSoundAnswers) {
    using testing::document_pdf;
    using testing::FixtureDocument;
    using testing::lines_content;
    const std::string words = lines_content({"Page words"});
    // Character code 0 stands for U+0000 in this font.
    const std::string to_unicode = testing::stream_object(
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Nul def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n1 beginbfchar <00> <0000> endbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end");
    // The explicit length 22 is 11 characters, the NUL and 10 more. Without it the string would
    // end at the NUL and the case would test nothing past it.
    FixtureDocument nul{{{lines_content({std::string("Kept before\0kept after", 22), "Next line"})}}};
    // Points the font at the character map given as the extra object below, so the 6 has to agree
    // with the number the fixture assigns to that object.
    nul.font_keys = "/ToUnicode 6 0 R";
    nul.extra_objects = {to_unicode};
    FixtureDocument missing_page{{{lines_content({"First page words"})}, {lines_content({"Second page words"})}}};
    // Adds a third entry to the page tree that leads to no page, and the count of 3 makes the tree
    // agree with it. The two sound pages must still come through, with a note in place of the
    // third.
    missing_page.extra_kids = "99 0 R";
    missing_page.count = "3";
    struct Case {
        const char* what;
        FixtureDocument doc;
        std::string expected;  // the text, or the start of the message
    };
    // Only the start is compared, because the worker may add poppler's last complaint in
    // parentheses after this sentence.
    const std::string no_tree = "Could not read PDF: the document has no readable page tree";
    const Case cases[] = {
        {"count 0", {{{words}}, "0"}, no_tree},
        {"count -5", {{{words}}, "-5"}, no_tree},
        {"count 2^31-1", {{{words}}, "2147483647"}, no_tree},
        {"count 2^32", {{{words}}, "4294967296"}, no_tree},
        {"count above the pages present", {{{words}}, "1000"}, no_tree},
        {"count missing", {{{words}}, "/Missing"}, no_tree},
        {"text past a NUL", nul, "Kept beforekept after\nNext line"},
        {"empty crop box", {{{words, "/CropBox [0 0 0 0]"}}}, "Page words"},
        {"crop box outside the media box", {{{words, "/CropBox [700 900 800 1000]"}}}, "Page words"},
        {"small crop box away from the words", {{{words, "/CropBox [400 100 420 140]"}}}, "Page words"},
        {"one page that cannot be read", missing_page,
         "First page words\n\nSecond page words\n\n[Page 3 of the PDF could not be read; its text is missing.]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reuses the same file name, so the document has to be written anew before every
        // call.
        dir.write("case.pdf", document_pdf(c.doc));
        auto a = extract(dir.path("case.pdf").string());
        // The prefix decides which kind of case this is: with it a refusal is expected and matched
        // by its start, without it the text has to match exactly.
        if (c.expected.starts_with("Could not read PDF: ")) {
            EXPECT_FALSE(a.ok);
            EXPECT_THAT(a.message(), StartsWith(c.expected));
        } else {
            EXPECT_TRUE(a.ok) << a.message();
            EXPECT_EQ(a.message(), c.expected);
        }
    }
}

// A page whose text outgrows the reader's memory limit (set low here) ends in the memory-limit
// message, whether the limit stops the reader's own allocation or poppler's, which aborts.
TEST_F(PdfText, TextBombEndsInTheMemoryLimitMessage) {
    // One row shows ten words of ten characters, so 100 characters; 11 columns of 540 rows make
    // 5,940 rows, or 594,000 characters on a single page.
    std::string line = "(";
    for (int word = 0; word < 10; ++word) line += "abcdefghi ";
    line += ") Tj T*\n";
    std::string rows;
    for (int column = 0; column < 11; ++column) {
        // The numbers keep the text on the 6000 by 6000 page: columns start at x = 5, 545 and so
        // on up to 5405, and with 11 points between lines the last row lies at 5990 - 539 * 11 =
        // 61.
        rows += "1 0 0 1 " + std::to_string(column * 540 + 5) + " 5990 Tm\n";
        for (int row = 0; row < 540; ++row) rows += line;
    }
    testing::FixtureDocument bomb{{{"BT /F1 10 Tf 11 TL\n" + rows + "ET", "", "[0 0 6000 6000]"}}};
    bomb.compress = true;
    dir.write("bomb.pdf", testing::document_pdf(bomb));
    PdfWorkerLimits low;
    // 64 MiB in place of the default 1 GiB, so a page of this size is enough to reach the limit.
    low.address_space_bytes = std::size_t{64} << 20;
    auto outcome = run_pdf_text_worker(pdf_text_worker_path(), dir.path("bomb.pdf").string(), 20, low);
    EXPECT_EQ(outcome.kind, PdfWorkerOutcome::Kind::Interrupted);
    EXPECT_EQ(outcome.text, "the PDF reader ran out of its memory limit");
}

TEST_F(PdfText, TwentyPagesAreAcceptedWholeAndTrimmed) {
    // The path is padded with spaces and a line break on purpose: the command has to trim it
    // before it opens the file.
    auto a = extract("  " + dir.path("twenty.pdf").string() + "\n");
    ASSERT_TRUE(a.ok) << a.message();
    std::string text = a.message();
    EXPECT_THAT(text, StartsWith("Page 1 of 20"));
    EXPECT_THAT(text, HasSubstr("Page 20 of 20"));
    EXPECT_NE(text.back(), '\n');
}

TEST_F(PdfText, DamagedOrMissingFilesAreRefusedWithTheirMessages) {
    // Both names pass the extension check, so the refusal has to come from reading the content:
    // one file is no PDF at all, the other is cut in half.
    for (const char* name : {"fake.pdf", "cut.pdf"}) {
        SCOPED_TRACE(name);
        auto a = extract(dir.path(name).string());
        EXPECT_FALSE(a.ok);
        EXPECT_THAT(a.message(), StartsWith("Could not read PDF: "));
        // Longer than the bare prefix, which means that some description of the failure follows
        // it.
        EXPECT_GT(a.message().size(), std::string("Could not read PDF: ").size());
    }
    // A path of spaces alone is trimmed to nothing and is reported as empty, not as a missing
    // file.
    EXPECT_EQ(extract("   ").message(), "Path is empty.");
    EXPECT_EQ(extract(dir.path("missing.pdf").string()).message(),
              "Could not open PDF: No such file or directory (os error 2)");
}

TEST_F(PdfText, PasswordToOpenIsRefusedButPermissionsOnlyAreRead) {
    // Two encrypted copies of the same document: the first needs "secret" to open, the second has
    // an empty password for opening, so a reader gets in without asking and only the owner's
    // restrictions remain. The test needs both copies and is skipped when either cannot be made.
    if (!testing::qpdf_encrypt(dir.path("plan.pdf"), dir.path("locked.pdf"), "secret", "owner", false) ||
        !testing::qpdf_encrypt(dir.path("plan.pdf"), dir.path("restricted.pdf"), "", "owner", true))
        GTEST_SKIP() << "qpdf is not installed";
    auto locked = extract(dir.path("locked.pdf").string());
    EXPECT_FALSE(locked.ok);
    EXPECT_EQ(locked.message(), "Could not read PDF: the document is encrypted and needs a password to open");
    auto restricted = extract(dir.path("restricted.pdf").string());
    EXPECT_TRUE(restricted.ok) << restricted.message();
    EXPECT_THAT(restricted.message(), StartsWith("Quarterly plan"));
}

TEST_F(PdfText, MissingArgumentStartsNoJob) {
    // An empty argument object: the key itself is absent, which is a different refusal from a path
    // that is present but blank.
    auto a = testing::call("extract_pdf_plain_text_from_path", Json::object());
    EXPECT_FALSE(a.ok);
    EXPECT_THAT(a.message(), HasSubstr("missing required key absolutePath"));
}

// A worker that crashes or hangs ends the call with the interruption message, and the next call
// is served as usual: the program itself was never at risk.
TEST_F(PdfText, CrashingOrHangingReaderEndsInItsMessageAndTheProgramGoesOn) {
    struct Case {
        std::string script;
        PdfWorkerLimits limits;
        std::string expected;
    };
    // Shorter than a second, so the message gives the time in milliseconds, and far below the 30
    // seconds the script sleeps.
    PdfWorkerLimits short_wait;
    short_wait.wall_time = std::chrono::milliseconds(300);
    // The script for this limit prints without end, so a limit of 1000 bytes ends the run long
    // before the default wall time of 60 seconds would.
    PdfWorkerLimits small_output;
    small_output.max_output_bytes = 1000;
    PdfWorkerLimits small_memory;
    // 256 MiB leaves room for the interpreter to start; the script that allocates 160 MiB before
    // it aborts is told apart from the one that aborts straight away.
    small_memory.address_space_bytes = std::size_t{256} << 20;
    // The protocol cases count bytes: "T 6" covers "words" and its line break. "T 60" promises
    // more than follows, "P 2" with one record lacks a page, "U 2" names a page beyond the only
    // one, and a second "T" exceeds the count of one. In the last case the "X" line carries the
    // limits back as the message; ulimit -v counts in KiB, so 1 GiB reads as 1048576.
    const Case cases[] = {
        {"kill -SEGV $$", {}, "the PDF reader crashed (Segmentation fault)"},
        {"kill -ABRT $$", {}, "the PDF reader crashed (Aborted)"},
        // Poppler's way of giving up when its memory limit refuses an allocation.
        {"echo 'Out of memory' >&2; kill -ABRT $$", {}, "the PDF reader ran out of its memory limit"},
        // An abort with no word of it after the reader's memory neared its limit, as when the C++
        // library's allocation is refused and no memory is left for a message.
        {"exec /usr/bin/python3 -c 'import os; b = b\"x\" * (160 << 20); os.abort()'", small_memory,
         "the PDF reader ran out of its memory limit"},
        {"exec /usr/bin/python3 -c 'import os; os.abort()'", small_memory, "the PDF reader crashed (Aborted)"},
        {"exec /bin/sleep 30", short_wait, "the PDF reader did not finish within 300 ms and was stopped"},
        {"echo 'P 1'; echo 'T 99999999'; while :; do echo aaaaaaaaaaaaaaaaaaaaaaaaaaaaa; done", small_output,
         "the PDF reader produced more text than an import can hold"},
        {"echo 'P 2'", {}, "the PDF reader stopped before it finished"},
        {"echo 'P 2'; echo 'T 6'; echo words", {}, "the PDF reader stopped before it finished"},
        {"echo 'P 1'; echo 'T 60'; echo words; echo D", {}, "the PDF reader stopped before it finished"},
        {"echo 'P 1'; echo 'U 2'; echo D", {}, "the PDF reader gave an answer that cannot be read"},
        {"echo 'P 1'; echo 'T 6'; echo words; echo 'T 6'; echo extra; echo D",
         {},
         "the PDF reader gave an answer that cannot be read"},
        {"exit 0", {}, "the PDF reader stopped without an answer"},
        {"echo 'P 1'; echo 'T 6'; echo words; echo D; exit 4", {}, "the PDF reader ended with exit status 4"},
        // The limits are in force inside the worker.
        {"echo \"X $(ulimit -v) $(ulimit -t) $(ulimit -c)\"", {}, "1048576 60 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto worker = fake_worker(dir, "worker.sh", c.script);
        // The document is a sound one, so whatever goes wrong comes from the script.
        auto outcome = run_pdf_text_worker(worker, dir.path("plan.pdf").string(), 20, c.limits);
        EXPECT_EQ(outcome.kind, PdfWorkerOutcome::Kind::Interrupted);
        EXPECT_EQ(outcome.text, c.expected);
    }
    // The failure happens in exec, after the fork, so the child has to send its errno back for
    // this message to name the cause.
    auto missing = run_pdf_text_worker(dir.path("no-worker").string(), dir.path("plan.pdf").string(), 20);
    EXPECT_EQ(missing.text, "the PDF reader could not be started: No such file or directory");

    ::setenv("QS_PDF_TEXT_WORKER", fake_worker(dir, "crash.sh", "kill -SEGV $$").c_str(), 1);
    // The same crash again, now through the command, which puts its own prefix before the runner's
    // message.
    auto crashed = extract(dir.path("plan.pdf").string());
    ::unsetenv("QS_PDF_TEXT_WORKER");
    EXPECT_FALSE(crashed.ok);
    EXPECT_EQ(crashed.message(), "PDF import was interrupted: the PDF reader crashed (Segmentation fault)");
    // With the variable unset the real reader is used, and the same document has to be read as
    // usual.
    auto after = extract(dir.path("plan.pdf").string());
    EXPECT_TRUE(after.ok) << after.message();
}

// The reading runs off the calling thread: a synchronous command is answered while a PDF call
// is still waiting for its reader.
TEST_F(PdfText, OtherCommandsAreAnsweredWhileAReaderIsBusy) {
    // The script polls for this file, so the test alone decides when the reader may finish and no
    // timing is guessed.
    std::string release = dir.path("release").string();
    ::setenv("QS_PDF_TEXT_WORKER",
             fake_worker(dir, "wait.sh",
                         "while [ ! -e '" + release +
                             "' ]; do /bin/sleep 0.01; done; echo 'P 1'; "
                             "echo 'T 9'; echo released; echo D")
                 .c_str(),
             1);
    // The reply arrives on another thread, so pdf_reply is read and written only under this mutex.
    std::mutex m;
    std::condition_variable cv;
    std::optional<Reply> pdf_reply;
    CommandRequest req;
    req.name = "extract_pdf_plain_text_from_path";
    req.args = {{"absolutePath", dir.path("plan.pdf").string()}};
    // Captures the locals by reference, so the test must not return before the reply has come; the
    // wait at the end sees to that.
    req.reply = [&](Reply r) {
        std::lock_guard lock(m);
        pdf_reply = std::move(r);
        cv.notify_all();
    };
    ASSERT_TRUE(dispatch_command(command_bodies(), std::move(req)));

    auto listing = testing::call("list_watch_folder_markdown_candidates", {{"watchFolder", dir.root()}});
    EXPECT_TRUE(listing.ok);
    {
        // The release file does not exist yet, so the reader cannot have answered; an empty
        // pdf_reply here shows that the listing did not wait for it.
        std::lock_guard lock(m);
        EXPECT_FALSE(pdf_reply.has_value());
    }
    dir.write("release", "");
    std::unique_lock lock(m);
    // The predicate covers a reply that arrived before the wait began, as its notification would
    // otherwise be missed.
    cv.wait(lock, [&] { return pdf_reply.has_value(); });
    ::unsetenv("QS_PDF_TEXT_WORKER");
    EXPECT_TRUE(pdf_reply->ok);
    // The raw reply is JSON, hence the quotes. The script sent nine bytes, "released" and a line
    // break, and the break has been trimmed.
    EXPECT_EQ(pdf_reply->json, "\"released\"");
}

// A PDF that arrives as bytes is read from a private file in the program's cache folder, and
// that file is gone again whatever the reading gave.
class DroppedPdf : public PdfText {
protected:
    void SetUp() override {
        PdfText::SetUp();
        // Kept as an optional so that TearDown can tell a variable that was unset from one that
        // was set to an empty value.
        if (const char* old = std::getenv("XDG_CACHE_HOME")) m_saved = old;
        ::setenv("XDG_CACHE_HOME", cache_home.root().c_str(), 1);
    }
    // Restores the environment even when an assertion ended the test early; the worker override is
    // cleared here too, so it cannot reach the next test.
    void TearDown() override {
        if (m_saved) ::setenv("XDG_CACHE_HOME", m_saved->c_str(), 1);
        else ::unsetenv("XDG_CACHE_HOME");
        ::unsetenv("QS_PDF_TEXT_WORKER");
    }
    static std::string base64(const std::string& bytes) {
        // Every started group of three bytes becomes four characters: 1 to 3 bytes give 4, 4 bytes
        // give 8. EVP_EncodeBlock also writes a NUL after them, which lands on the string's own
        // terminator.
        std::string out(4 * ((bytes.size() + 2) / 3), '\0');
        int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    static testing::Answer extract_bytes(const std::string& pdf_base64) {
        return testing::call("extract_pdf_plain_text_from_bytes", {{"pdfBase64", pdf_base64}});
    }
    // Whatever is left in the program's cache folder.
    std::vector<std::string> left_in_cache() const {
        std::vector<std::string> out;
        std::error_code ec;
        // With an error code the iterator of a folder that does not exist is simply the end, so a
        // refusal that came before the folder was made counts as nothing left.
        for (const auto& e : std::filesystem::directory_iterator(cache_home.path() / app_identifier(), ec))
            out.push_back(e.path().filename().string());
        return out;
    }
    TempVault cache_home;

private:
    std::optional<std::string> m_saved;
};

TEST_F(DroppedPdf, EachArrivalGivesItsOutcomeAndLeavesNothingBehind) {
    const std::string too_large =
        "This PDF is larger than the 32 MB limit for a dropped PDF. Use Add file… to import it.";
    struct Case {
        const char* name;
        std::string pdf_base64;
        bool ok;
        std::string message;  // the reply's text, or the start of a refusal
    };
    // "QQ==QUFB" is two groups that are each valid alone, but padding may only end the text. The
    // last case is built from '!', which is not a base64 character: a decoder would report a
    // damaged arrival, so the size message shows that the length was checked first.
    const Case cases[] = {
        {"a text PDF", base64(dir.read("plan.pdf")), true, "Quarterly plan"},
        {"a page limit as for a path", base64(dir.read("long.pdf")), false, kTooMany21},
        {"bytes that are no PDF", base64("this is plain text, not a PDF\n"), false, "Could not read PDF: "},
        {"text that is not base64", "%PDF-1.4", false, "Could not read PDF: the dropped file did not arrive whole."},
        {"padding inside the text", "QQ==QUFB", false, "Could not read PDF: the dropped file did not arrive whole."},
        // The limit itself is taken: these bytes are refused by the reader, not by their size.
        {"exactly the limit", base64(std::string(kDroppedPdfByteLimit, 'x')), false, "Could not read PDF: "},
        {"one byte past the limit", base64(std::string(kDroppedPdfByteLimit + 1, 'x')), false, too_large},
        // Refused on its length alone, before a byte is decoded.
        {"a text longer than any allowed PDF's", std::string(kDroppedPdfBase64Limit + 4, '!'), false, too_large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = extract_bytes(c.pdf_base64);
        EXPECT_EQ(a.ok, c.ok) << a.message();
        if (c.ok) EXPECT_THAT(a.value.get<std::string>(), StartsWith(c.message));
        else EXPECT_THAT(a.message(), StartsWith(c.message));
        // Checked after every case, so refusals have to clean up just as successes do.
        EXPECT_THAT(left_in_cache(), ::testing::IsEmpty());
    }
}

TEST_F(DroppedPdf, TheReaderSeesAPrivateFileWhichIsGoneWhenTheReaderCrashes) {
    // The worker says what it was given, as its failure.
    auto worker = fake_worker(dir, "tell.sh", "echo \"X $(/usr/bin/stat -c '%a' \"$1\") $(/usr/bin/basename \"$1\")\"");
    ::setenv("QS_PDF_TEXT_WORKER", worker.c_str(), 1);
    auto told = extract_bytes(base64(dir.read("plan.pdf")));
    EXPECT_FALSE(told.ok);
    // 600 means that only the owner can read and write the file, and the six characters vary from
    // file to file.
    EXPECT_THAT(told.message(),
                ::testing::MatchesRegex("PDF import was interrupted: 600 dropped-[A-Za-z0-9]{6}\\.pdf"));
    EXPECT_THAT(left_in_cache(), ::testing::IsEmpty());

    ::setenv("QS_PDF_TEXT_WORKER", fake_worker(dir, "crash.sh", "kill -SEGV $$").c_str(), 1);
    // A crashed worker cannot clean up after itself, so the removal has to be done by the program.
    auto crashed = extract_bytes(base64(dir.read("plan.pdf")));
    EXPECT_EQ(crashed.message(), "PDF import was interrupted: the PDF reader crashed (Segmentation fault)");
    EXPECT_THAT(left_in_cache(), ::testing::IsEmpty());
    struct stat st {};
    ASSERT_EQ(::stat((cache_home.path() / app_identifier()).c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the cache folder made for it is private";
}

TEST(Base64Text, DecodesStandardPaddedTextOnly) {
    // An empty text is a valid encoding of no bytes, not a failure. "/+8=" holds the values 63, 62
    // and 60, whose bits give 0xFF 0xEF. The refused ones lack padding, put data after it, hold a
    // lone character with only 6 bits, contain white space, or use the URL alphabet.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", ""},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"/+8=", "\xff\xef"},
        {"QQ", std::nullopt},
        {"QQ=A", std::nullopt},
        {"Q===", std::nullopt},
        {"QU I", std::nullopt},
        {"QUJD\n", std::nullopt},
        {"-_8=", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(decode_base64_text(text), bytes) << text;
}

}  // namespace
}  // namespace qs
