#pragma once
// Operating-system failures as the text users see: the system's own message and its code.
#include <string>
#include <string_view>
#include <system_error>

namespace qs {

// "{strerror text} (os error {code})", trailing white space of the system text removed.
inline constexpr std::string_view kOsErrorOpening = " (os error ";
inline constexpr std::string_view kOsErrorClosing = ")";
std::string io_error_text(int error_number);
std::string io_error_text(const std::error_code& error);

// The failure of reading a file as text whose bytes are not UTF-8.
inline constexpr const char* kInvalidUtf8Text = "stream did not contain valid UTF-8";

}  // namespace qs
