#pragma once
// What the PDF text worker process writes on its standard output, read back by the parent.
// One header line, then (for text) the raw UTF-8 text until the end of the stream:
//   "P {count}\n"               the document opened and has that many pages
//   "T\n" {text}                the text of every page follows (after a "P" line)
//   "E {description}\n"         the document could not be read
//   "X {description}\n"         the worker failed on its own (an exception it caught)
// A "P" line whose count is above the page limit given to the worker ends the output.
namespace qs::pdf_protocol {

inline constexpr char kPages = 'P';
inline constexpr char kText = 'T';
inline constexpr char kUnreadable = 'E';
inline constexpr char kWorkerFailure = 'X';

}  // namespace qs::pdf_protocol
