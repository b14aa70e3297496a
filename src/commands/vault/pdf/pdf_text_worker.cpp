// The PDF text worker: a process of its own that opens one PDF with poppler, so that a document
// which makes the parser crash, loop or grow without bound costs only this process. The parent
// sets its time and memory limits and reads the protocol of pdf_text_protocol.h.
//
// Poppler's own classes are used rather than its C++ wrapper: the wrapper's page text stops at
// the first NUL character and reads only what lies inside the crop box.
#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "commands/vault/pdf/pdf_text_protocol.h"

namespace {

// The last complaint poppler made, which is the best description of why a document failed.
std::string g_last_poppler_error;

void remember_poppler_error(ErrorCategory, Goffset, const char* message) {
    if (message) g_last_poppler_error = message;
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

std::string with_poppler_reason(std::string why) {
    if (!g_last_poppler_error.empty()) why += " (" + one_line(g_last_poppler_error) + ")";
    return why;
}

// Text arrives with its length, so a NUL inside a page does not end it; the NUL itself is dropped
// because a note is text.
void append_text(void* stream, const char* text, int len) {
    auto* out = static_cast<std::string*>(stream);
    for (int i = 0; i < len; ++i)
        if (text[i] != '\0') *out += text[i];
}

int run(const std::string& path, long max_pages) {
    globalParams = std::make_unique<GlobalParams>();
    setErrorCallback(remember_poppler_error);
    auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path));
    if (!doc->isOk()) {
        if (doc->getErrorCode() == errEncrypted) {
            write_line(qs::pdf_protocol::kUnreadable, "the document is encrypted and needs a password to open");
        } else {
            write_line(qs::pdf_protocol::kUnreadable, with_poppler_reason("the file is not a PDF or it is damaged"));
        }
        return 0;
    }
    // Poppler counts 0 pages when the page tree's count is missing, not positive, or larger
    // than the document could hold: the document has no page tree that can be read.
    int pages = doc->getNumPages();
    if (pages <= 0) {
        write_line(qs::pdf_protocol::kUnreadable, with_poppler_reason("the document has no readable page tree"));
        return 0;
    }
    write_line(qs::pdf_protocol::kPages, std::to_string(pages));
    if (pages > max_pages) {
        std::fflush(stdout);
        return 0;
    }
    // Each page's text is written as soon as it is read, so that the parent's output limit stops
    // a document whose text never ends before this process has gathered all of it.
    std::string text;
    for (int i = 1; i <= pages; ++i) {
        Page* page = doc->getPage(i);
        if (!page || !page->isOk()) {
            write_line(qs::pdf_protocol::kUnreadablePage, std::to_string(i));
            continue;
        }
        text.clear();
        TextOutputDev device(append_text, &text, false, 0, false);
        if (!device.isOk()) throw std::runtime_error("the text output could not be set up");
        // The whole media box is read, as text tools read a page: a crop box only says what a
        // viewer shows, and one that is small, empty or off the page would drop the words
        // outside it from the note.
        doc->displayPage(&device, i, 72, 72, 0, true, false, false);
        // Poppler ends a page with a form feed; the parent separates pages by a blank line.
        while (!text.empty() && std::strchr("\f\n\r ", text.back())) text.pop_back();
        write_line(qs::pdf_protocol::kPageText, std::to_string(text.size()));
        write_all(text.data(), text.size());
        std::fflush(stdout);
    }
    write_line(qs::pdf_protocol::kDone, "");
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
        write_line(qs::pdf_protocol::kWorkerFailure, qs::pdf_protocol::kOutOfMemory);
    } catch (const std::exception& e) {
        write_line(qs::pdf_protocol::kWorkerFailure, one_line(e.what()));
    } catch (...) {
        write_line(qs::pdf_protocol::kWorkerFailure, "unknown failure");
    }
    std::fflush(stdout);
    return 1;
}
