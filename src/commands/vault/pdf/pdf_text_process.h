#pragma once
// Runs the PDF text worker (pdf_text_worker.cpp) as a child process under a time limit and a
// memory limit, so that a malformed document can neither hang nor crash the program.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct PdfWorkerLimits {
    std::chrono::milliseconds wall_time{60'000};
    unsigned cpu_seconds = 60;
    std::size_t address_space_bytes = std::size_t{1} << 30;
    // Far above what 20 pages of text can hold; a document that claims more is not a text PDF.
    std::size_t max_output_bytes = std::size_t{64} << 20;
};

struct PdfWorkerOutcome {
    enum class Kind {
        TooManyPages,  // `pages` is above the limit; no text was extracted
        Text,          // `text` holds the text of every page that could be read
        Unreadable,    // `text` holds the reader's description
        Interrupted,   // the worker did not finish normally; `text` says what happened
    };
    Kind kind = Kind::Interrupted;
    std::uint32_t pages = 0;
    std::string text;
    // With `Text`: the pages (counted from 1) that could not be read; `text` holds the others.
    std::vector<std::uint32_t> unreadable_pages;
};

// The worker executable: "quillstack-pdf-text" beside the running program or in its install
// layout's libexec folder (the build tree copies it beside each program), else none. A build
// with the tests takes $QS_PDF_TEXT_WORKER first when it is set.
std::filesystem::path pdf_text_worker_path();

// Reads what a worker wrote (pdf_text_protocol.h); anything else is an interruption.
PdfWorkerOutcome parse_pdf_worker_output(std::string_view out, std::uint32_t max_pages);

PdfWorkerOutcome run_pdf_text_worker(const std::filesystem::path& worker, const std::string& pdf_path,
                                     std::uint32_t max_pages, const PdfWorkerLimits& limits = {});

}  // namespace qs
