#include "commands/vault/pdf/pdf_text.h"

#include <filesystem>

#include "commands/vault/pdf/pdf_text_process.h"
#include "commands/vault_files/vault_paths.h"
#include "lib/task_runtime.h"
#include "support/os_error.h"
#include "support/unicode_text.h"

namespace qs {
namespace {

constexpr const char* kInterruptedLeadIn = "PDF import was interrupted: ";

// The pages a document's reader could not open, said at the end of the text that was read so
// that the note shows what it lacks.
std::string missing_pages_note(const std::vector<std::uint32_t>& pages) {
    std::string list;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) list += i + 1 == pages.size() ? " and " : ", ";
        list += std::to_string(pages[i]);
    }
    if (pages.size() == 1) return "[Page " + list + " of the PDF could not be read; its text is missing.]";
    return "[Pages " + list + " of the PDF could not be read; their text is missing.]";
}

}  // namespace

Result<std::string> extract_pdf_plain_text(const std::string& absolute_path) {
    std::string_view trimmed = trim_white_space(absolute_path);
    if (trimmed.empty()) return fail("Path is empty.");
    std::error_code ec;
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
    if (text.empty())
        return fail("This PDF has no extractable text (it may be scanned images only). OCR is not supported yet.");
    if (!outcome.unreadable_pages.empty()) text += "\n\n" + missing_pages_note(outcome.unreadable_pages);
    return text;
}

Result<std::string> extract_pdf_plain_text_from_path(const std::string& absolute_path) {
    return run_blocking<std::string>([absolute_path] { return extract_pdf_plain_text(absolute_path); },
                                     kInterruptedLeadIn);
}

}  // namespace qs
