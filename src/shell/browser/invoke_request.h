#pragma once
// The body of a page's call to the loopback host, as ipc.ts writes it: {"cmd": NAME, "args": VALUE}.
#include <cstddef>
#include <string>
#include <string_view>

#include "commands/vault_files/note_file.h"
#include "support/json.h"
#include "support/result.h"

namespace qs::loopback {

// The largest call body the host takes. What a command can carry at most:
// - one whole note (writes, note details, title changes, classified saves): a note over
//   kNoteSizeLimit is refused by every command that writes one;
// - the notes of one pasted or dropped import, which the page sends in calls that each carry
//   at most kNoteSizeLimit of note text (files of one call beyond it go in the next call);
// - everything else is small beside it: paths, settings, catalogue lists, a batch of note
//   vectors, a chat thread's messages; outside files (Markdown, text, PDF) are read by the
//   back end from their paths, and pictures are read, never sent.
// JSON writes a quote, a backslash, a line break or a tab as two characters, so a note's text
// takes at most twice its bytes (a note made of the other control characters, which JSON writes
// as six, is refused here); one MiB more leaves room for the call's other arguments. A command that carried a
// file's bytes as base64 (4/3 of their size) would fit with files up to 96 MiB.
inline constexpr std::size_t kCallBodyBytes = 2 * kNoteSizeLimit + (std::size_t{1} << 20);
inline constexpr int kCallBodyMegabytes = 129;
static_assert(kCallBodyBytes == std::size_t{kCallBodyMegabytes} << 20);

// The answer to a call past kCallBodyBytes, as the page shows it.
inline constexpr std::string_view kCallTooLargeText =
    "This call is larger than the 129 MiB the Quillstack host takes at once. Import fewer files at a time or split "
    "the note.";
// That answer as the call endpoint's JSON: a failed command's message, which the page shows.
std::string call_too_large_json();

struct InvokeCall {
    std::string name;
    Json args;
};

// A call's body as it arrives, in one mapping of its largest size: pages are taken from the
// system only as the body fills them, so the body is never copied while it grows.
class CallBody {
public:
    explicit CallBody(std::size_t capacity);
    CallBody(const CallBody&) = delete;
    CallBody& operator=(const CallBody&) = delete;
    ~CallBody();

    // False, keeping nothing of it, when the piece would take the body past its capacity.
    bool append(const char* data, std::size_t length);
    std::size_t size() const { return m_size; }

    // Reads the call, handing each page of the body back to the system as soon as the reader
    // has passed it, and decoding each string once, straight into the arguments: the body and
    // what is read from it are never held whole side by side. The body is empty afterwards.
    Result<InvokeCall> take_call();

private:
    class Reader;
    void release_before(std::size_t offset);
    void unmap();

    char* m_data = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    std::size_t m_released = 0;
};

// A missing "args" is an empty object, as ipc.ts would have sent for a call without arguments.
Result<InvokeCall> parse_invoke_body(std::string_view body);

}  // namespace qs::loopback
