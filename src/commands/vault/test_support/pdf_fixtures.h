#pragma once
// Small PDF documents written by the tests and benchmarks themselves.
#include <filesystem>
#include <string>
#include <vector>

namespace qs::testing {

// One page per entry; each page shows its lines of text in Helvetica.
std::string text_pdf(const std::vector<std::vector<std::string>>& pages);
// `count` pages, page i holding "Page {i} of {count}" and `lines_per_page` lines of filler text.
std::string numbered_text_pdf(int count, int lines_per_page = 3);
// One page that shows a small picture and no text at all.
std::string image_only_pdf();

// Runs qpdf to encrypt `in` into `out`; false when qpdf is missing or fails.
bool qpdf_encrypt(const std::filesystem::path& in, const std::filesystem::path& out, const std::string& user_password,
                  const std::string& owner_password, bool restrict_print_and_copy);

}  // namespace qs::testing
