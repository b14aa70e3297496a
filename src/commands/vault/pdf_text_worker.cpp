// The PDF text worker: a process of its own that opens one PDF with poppler, so that a document
// which makes the parser crash, loop or grow without bound costs only this process. The parent
// sets its time and memory limits and reads the protocol of pdf_text_protocol.h.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "commands/vault/pdf_text_protocol.h"

namespace {

// The last complaint poppler made, which is the best description of why a document failed.
std::string g_last_poppler_error;

void remember_poppler_error(const std::string& message, void*) {
    constexpr std::string_view kPrefix = "error: ";
    g_last_poppler_error = message.rfind(kPrefix, 0) == 0 ? message.substr(kPrefix.size()) : message;
}

void write_all(const char* data, std::size_t size) {
    while (size > 0) {
        std::size_t n = std::fwrite(data, 1, size, stdout);
        if (n == 0) std::exit(3);
        data += n;
        size -= n;
    }
}

void write_line(char kind, const std::string& rest) {
    std::string line(1, kind);
    if (!rest.empty()) line += ' ' + rest;
    line += '\n';
    write_all(line.data(), line.size());
}

// Poppler's messages may hold line breaks; the protocol's description is one line.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int run(const std::string& path, long max_pages) {
    poppler::set_debug_error_function(remember_poppler_error, nullptr);
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
    if (!doc) {
        std::string why = "the file is not a PDF or it is damaged";
        if (!g_last_poppler_error.empty()) why += " (" + one_line(g_last_poppler_error) + ")";
        write_line(qs::pdf_protocol::kUnreadable, why);
        return 0;
    }
    // A document that needs a password to open cannot be examined at all (poppler even crashes
    // when asked for its pages), so it is refused here, before the count.
    if (doc->is_locked()) {
        write_line(qs::pdf_protocol::kUnreadable, "the document is encrypted and needs a password to open");
        return 0;
    }
    int pages = doc->pages();
    if (pages < 0) {
        write_line(qs::pdf_protocol::kUnreadable, "the document has no readable page tree");
        return 0;
    }
    write_line(qs::pdf_protocol::kPages, std::to_string(pages));
    if (pages > max_pages) {
        std::fflush(stdout);
        return 0;
    }
    std::string text;
    for (int i = 0; i < pages; ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page) {
            write_line(qs::pdf_protocol::kUnreadable, "page " + std::to_string(i + 1) + " cannot be read");
            return 0;
        }
        poppler::byte_array utf8 = page->text().to_utf8();
        std::string page_text(utf8.data(), utf8.size());
        // Poppler ends a page with a form feed; a note separates pages by a blank line instead.
        while (!page_text.empty() && std::strchr("\f\n\r ", page_text.back())) page_text.pop_back();
        if (i > 0) text += "\n\n";
        text += page_text;
    }
    write_line(qs::pdf_protocol::kText, "");
    write_all(text.data(), text.size());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PDF-PATH MAX-PAGES\n", argv[0]);
        return 2;
    }
    try {
        return run(argv[1], std::strtol(argv[2], nullptr, 10));
    } catch (const std::bad_alloc&) {
        write_line(qs::pdf_protocol::kWorkerFailure, "the PDF reader ran out of its memory limit");
    } catch (const std::exception& e) {
        write_line(qs::pdf_protocol::kWorkerFailure, one_line(e.what()));
    } catch (...) {
        write_line(qs::pdf_protocol::kWorkerFailure, "unknown failure");
    }
    std::fflush(stdout);
    return 1;
}
