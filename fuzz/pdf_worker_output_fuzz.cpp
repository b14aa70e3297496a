// What the PDF text worker writes back: the worker runs poppler on an outside document, so its
// output is read as untrusted too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/vault/pdf/pdf_text_process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)qs::parse_pdf_worker_output(std::string_view(reinterpret_cast<const char*>(data), size), 20);
    return 0;
}
