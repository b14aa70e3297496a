// Test probe: copied into an installed prefix's bin/ beside the program, it finds the PDF helper
// the way the program does and reads one document with it. Prints the helper's path, then the
// text (exit 0), or what went wrong (exit 1).
#include <cstdio>

#include "commands/vault/pdf/pdf_text_process.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: installed_pdf_probe FILE.pdf\n");
        return 2;
    }
    auto worker = qs::pdf_text_worker_path();
    std::printf("%s\n", worker.c_str());
    auto outcome = qs::run_pdf_text_worker(worker, argv[1], 20);
    std::printf("%s\n", outcome.text.c_str());
    return outcome.kind == qs::PdfWorkerOutcome::Kind::Text ? 0 : 1;
}
