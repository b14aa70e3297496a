#pragma once
// PDF text for a new note: the blocking job and the asynchronous command around it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_handle.h"
#include "support/result.h"

namespace qs {

inline constexpr std::uint32_t kPdfPageLimit = 20;

// A PDF that arrives as bytes (dropped on a browser tab, which gives no path) is held in memory
// whole, so it has a size limit of its own; its base64 text is a third longer.
inline constexpr std::size_t kDroppedPdfByteLimit = std::size_t{32} << 20;
inline constexpr std::size_t kDroppedPdfBase64Limit = (kDroppedPdfByteLimit + 2) / 3 * 4;

// Does all the work for one path, the reading itself in a worker process of its own.
Result<std::string> extract_pdf_plain_text(const std::string& absolute_path);

// Runs the job on the blocking pool; the channel already runs this body in a task of its own.
Result<std::string> extract_pdf_plain_text_from_path(const std::string& absolute_path);

// Standard base64 with its padding, as a page's file reader gives it; none for any other text.
std::optional<std::string> decode_base64_text(std::string_view text);

// The same reading for a PDF's bytes: they are written to a private file of their own in the
// program's cache folder, read from there as a path is, and the file is removed in every outcome.
Result<std::string> extract_pdf_plain_text_from_bytes(AppHandle app, const std::string& pdf_base64);

}  // namespace qs
