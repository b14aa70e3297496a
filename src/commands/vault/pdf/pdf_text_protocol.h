#pragma once
// What the PDF text worker process writes on its standard output, read back by the parent.
// One header line, then one record per page in page order, then the end line:
//   "P {count}\n"               the document opened and has that many pages
//   "T {bytes}\n" {text}        the text of the next page: exactly that many bytes of UTF-8
//   "U {page}\n"                that page (counted from 1) cannot be read; its text is missing
//   "D\n"                       every page has been written
//   "E {description}\n"         the document could not be read
//   "X {description}\n"         the worker failed on its own (an exception it caught)
// A "P" line whose count is above the page limit given to the worker ends the output.
namespace qs::pdf_protocol {

inline constexpr char kPages = 'P';
inline constexpr char kPageText = 'T';
inline constexpr char kUnreadablePage = 'U';
inline constexpr char kDone = 'D';
inline constexpr char kUnreadable = 'E';
inline constexpr char kWorkerFailure = 'X';

// What the worker says when its memory limit stopped it.
inline constexpr const char* kOutOfMemory = "the PDF reader ran out of its memory limit";
// What poppler writes on the standard error stream before it aborts for want of memory.
inline constexpr const char* kPopplerOutOfMemory = "Out of memory";

}  // namespace qs::pdf_protocol
