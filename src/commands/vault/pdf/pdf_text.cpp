/*
 * Turns a PDF into plain text for a note, from a path or from base64 bytes. Bytes are
 * size-checked, decoded and written to a private temporary file, after which they take the same
 * route as a path: the checks in extract_pdf_plain_text, a worker process that does the reading,
 * and a translation of its outcome into text or a message. The two entry points at the end hand
 * this work to run_blocking. The temporary file has to outlive the worker, which is given only its
 * path.
 */
#include "commands/vault/pdf/pdf_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "commands/vault/pdf/pdf_text_process.h"
#include "commands/vault_files/vault_paths.h"
#include "lib/task_runtime.h"
#include "support/os_error.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

constexpr const char* kInterruptedLeadIn = "PDF import was interrupted: ";
// The 32 MB here is written by hand and has to change together with kDroppedPdfByteLimit.
constexpr const char* kDroppedTooLarge =
    "This PDF is larger than the 32 MB limit for a dropped PDF. Use Add file… to import it.";

// The pages a document's reader could not open, said at the end of the text that was read so
// that the note shows what it lacks.
std::string missing_pages_note(const std::vector<std::uint32_t>& pages) {
    std::string list;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Three pages give "2, 5 and 9" and two give "2 and 5". The caller makes sure there is at
        // least one.
        if (i > 0) list += i + 1 == pages.size() ? " and " : ", ";
        list += std::to_string(pages[i]);
    }
    if (pages.size() == 1) return "[Page " + list + " of the PDF could not be read; its text is missing.]";
    return "[Pages " + list + " of the PDF could not be read; their text is missing.]";
}

int base64_sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// A file made for one reading and removed when this goes, whatever the reading gave.
class PrivateTempFile {
public:
    PrivateTempFile() = default;
    // A copy would close the descriptor and unlink the file a second time.
    PrivateTempFile(const PrivateTempFile&) = delete;
    PrivateTempFile& operator=(const PrivateTempFile&) = delete;
    ~PrivateTempFile() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }

    // Creates "dropped-XXXXXX.pdf" in `folder` (made private when it is missing), readable and
    // writable by the user alone, under a name no other file has, and writes `bytes` into it.
    Status create_with(const std::filesystem::path& folder, std::string_view bytes) {
        std::error_code ec;
        // Makes the parents only; its error is ignored because the mkdir below then fails and
        // reports it.
        std::filesystem::create_directories(folder.parent_path(), ec);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return fail("Could not keep the dropped PDF for reading: " + io_error_text(errno));
        std::string name = (folder / "dropped-XXXXXX.pdf").string();
        // The 4 is the length of ".pdf", which mkstemps leaves in place while it fills in the X's.
        // The suffix is needed because extract_pdf_plain_text refuses other extensions.
        m_fd = ::mkstemps(name.data(), 4);
        if (m_fd < 0) return fail("Could not keep the dropped PDF for reading: " + io_error_text(errno));
        // Set only once the file exists, so the destructor never unlinks a name that was not
        // created here.
        m_path = name;
        for (std::size_t at = 0; at < bytes.size();) {
            ssize_t n = ::write(m_fd, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail("Could not keep the dropped PDF for reading: " + io_error_text(errno));
            at += static_cast<std::size_t>(n);
        }
        // The member becomes -1 before the result is known, so the destructor cannot close the
        // number again after another thread has been given it.
        if (::close(std::exchange(m_fd, -1)) != 0)
            return fail("Could not keep the dropped PDF for reading: " + io_error_text(errno));
        return ok_status();
    }

    const std::string& path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

Result<std::string> extract_dropped_pdf(const std::filesystem::path& cache, const std::string& pdf_base64) {
    auto bytes = decode_base64_text(pdf_base64);
    if (!bytes) return fail("Could not read PDF: the dropped file did not arrive whole.");
    // The limit on the base64 length rounds up to whole groups of four: 44739244 characters can
    // decode to 33554433 bytes, one over the byte limit, which is caught here.
    if (bytes->size() > kDroppedPdfByteLimit) return fail(kDroppedTooLarge);
    PrivateTempFile file;
    QS_CHECK(file.create_with(cache, *bytes));
    bytes.reset();
    return extract_pdf_plain_text(file.path());
}

}  // namespace

std::optional<std::string> decode_base64_text(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    // "TWE=" shows the flow: T and W make 12 bits and give M with 4 left, E makes 10 and gives a
    // with 2 left, and those last bits are dropped. Older bits may shift out of the top, as only
    // the low held bits are still wanted.
    std::uint32_t bits = 0;
    int held = 0;
    bool padded = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=') {
            // Padding only closes the text: its last one or two characters.
            if (i + 2 < text.size()) return std::nullopt;
            padded = true;
            continue;
        }
        int sextet = base64_sextet(text[i]);
        if (sextet < 0 || padded) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    return out;
}

Result<std::string> extract_pdf_plain_text(const std::string& absolute_path) {
    std::string_view trimmed = trim_white_space(absolute_path);
    if (trimmed.empty()) return fail("Path is empty.");
    std::error_code ec;
    // Links are resolved first, so the checks below see the target: a link named x.pdf to a file
    // y.txt is refused.
    std::filesystem::path resolved = std::filesystem::canonical(std::filesystem::path(trimmed), ec);
    if (ec) return fail("Could not open PDF: " + io_error_text(ec));
    if (!std::filesystem::is_regular_file(resolved, ec)) return fail("Not a file.");
    if (!has_extension(resolved.filename().string(), "pdf")) return fail("Not a PDF file.");

    PdfWorkerOutcome outcome = run_pdf_text_worker(pdf_text_worker_path(), resolved.string(), kPdfPageLimit);
    switch (outcome.kind) {
        case PdfWorkerOutcome::Kind::Unreadable: return fail("Could not read PDF: " + outcome.text);
        case PdfWorkerOutcome::Kind::Interrupted: return fail(kInterruptedLeadIn + outcome.text);
        case PdfWorkerOutcome::Kind::TooManyPages:
            return fail("This PDF has " + std::to_string(outcome.pages) + " pages. Quillstack imports PDFs up to " +
                        std::to_string(kPdfPageLimit) +
                        " pages so the vault note stays usable for search and AI chat. Split the document or "
                        "export a shorter section, then try again.");
        case PdfWorkerOutcome::Kind::Text: break;
    }
    // The reply is JSON text, which must be valid UTF-8 whatever the document's encoding did.
    std::string text(trim_white_space(utf8_lossy(outcome.text)));
    // Tested before the missing-pages note is added, since otherwise a document with no text would
    // yield a note holding just that remark.
    if (text.empty())
        return fail("This PDF has no extractable text (it may be scanned images only). OCR is not supported yet.");
    if (!outcome.unreadable_pages.empty()) text += "\n\n" + missing_pages_note(outcome.unreadable_pages);
    return text;
}

Result<std::string> extract_pdf_plain_text_from_path(const std::string& absolute_path) {
    return run_blocking<std::string>([absolute_path] { return extract_pdf_plain_text(absolute_path); },
                                     kInterruptedLeadIn);
}

Result<std::string> extract_pdf_plain_text_from_bytes(AppHandle app, const std::string& pdf_base64) {
    // Measured before anything is decoded, so an oversized text costs no second copy.
    if (pdf_base64.size() > kDroppedPdfBase64Limit) return fail(kDroppedTooLarge);
    QS_TRY(cache, app.app_cache_dir());
    // The text is captured by reference to spare a copy, which needs run_blocking to wait for the
    // job before it returns.
    return run_blocking<std::string>([cache, &pdf_base64] { return extract_dropped_pdf(cache, pdf_base64); },
                                     kInterruptedLeadIn);
}

}  // namespace qs
