#pragma once
// PDF text for a new note: the blocking job and the asynchronous command around it.
#include <cstdint>
#include <string>

#include "support/result.h"

namespace qs {

inline constexpr std::uint32_t kPdfPageLimit = 20;

// Does all the work for one path, the reading itself in a worker process of its own.
Result<std::string> extract_pdf_plain_text(const std::string& absolute_path);

// Runs the job on the blocking pool; the channel already runs this body in a task of its own.
Result<std::string> extract_pdf_plain_text_from_path(const std::string& absolute_path);

}  // namespace qs
