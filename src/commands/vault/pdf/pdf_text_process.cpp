/*
 * Reads a PDF's text in a separate process under resource limits, so that a crash there costs one
 * import and not the program. run_pdf_text_worker forks and execs the worker, drains its output
 * and log until both close or a limit is hit, reaps it, and then settles on one outcome. The order
 * of the final checks matters: a failed exec first, then the program's own kill, then a signal,
 * and only then the output, which parse_pdf_worker_output turns into text. One deadline covers
 * reading and reaping alike.
 */
#include "commands/vault/pdf/pdf_text_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/vault/pdf/pdf_text_protocol.h"
#include "support/install_layout.h"

namespace qs {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = PdfWorkerOutcome::Kind;

PdfWorkerOutcome interrupted(std::string why) { return {Kind::Interrupted, 0, std::move(why), {}}; }

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    // With no argument this leaves -1, which the read loop takes as a finished stream.
    void reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

bool make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    // Close-on-exec is set as the pipe is made, so a program that another thread starts at that
    // moment does not inherit an end and hold the stream open.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
    return true;
}

// Everything the child does between fork and exec is async-signal-safe: the program has other
// threads whose locks a forked child must never touch.
[[noreturn]] void exec_worker(int out_fd, int log_fd, int exec_error_fd, const char* worker, char* const argv[],
                              const PdfWorkerLimits& limits) {
    if (::dup2(out_fd, STDOUT_FILENO) < 0 || ::dup2(log_fd, STDERR_FILENO) < 0) ::_exit(127);
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
    // At the soft limit the kernel sends SIGXCPU, which signal_outcome recognises; the hard limit
    // a second later kills a worker that ignores it.
    rlimit cpu{limits.cpu_seconds, limits.cpu_seconds + 1};
    rlimit memory{limits.address_space_bytes, limits.address_space_bytes};
    rlimit no_core{0, 0};
    // Stops the worker from writing to regular files; pipes are not subject to this limit.
    rlimit no_files{0, 0};
    ::setrlimit(RLIMIT_CPU, &cpu);
    ::setrlimit(RLIMIT_AS, &memory);
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::setrlimit(RLIMIT_FSIZE, &no_files);
    // Descriptors the program opened without close-on-exec must not leak into the worker; the
    // exec-error pipe is close-on-exec and is kept open until the exec succeeds.
    if (exec_error_fd > 3) ::close_range(3, static_cast<unsigned>(exec_error_fd) - 1, 0);
    ::close_range(static_cast<unsigned>(exec_error_fd) + 1, ~0U, 0);
    char* const empty_env[] = {nullptr};
    ::execve(worker, argv, empty_env);
    // Reached only when execve fails. On success close-on-exec shuts this pipe, and the parent
    // reads end of file instead of an error number.
    int err = errno;
    ssize_t ignored = ::write(exec_error_fd, &err, sizeof err);
    (void)ignored;
    ::_exit(127);
}

// `log_tail` is the end of what the worker wrote on its standard error stream: poppler reports
// an allocation its memory limit refused there and then aborts, which is no crash of its own.
// An allocation of the C++ library that the limit refuses aborts too, through std::terminate,
// and with no memory left even poppler's line may not get out; so an abort after the worker's
// memory reached half its limit is taken as the limit as well. `peak_bytes` is the worker's
// largest resident size.
PdfWorkerOutcome signal_outcome(int sig, const std::string& log_tail, std::uint64_t peak_bytes,
                                const PdfWorkerLimits& limits) {
    if (sig == SIGABRT && (log_tail.find(pdf_protocol::kPopplerOutOfMemory) != std::string::npos ||
                           peak_bytes >= limits.address_space_bytes / 2))
        return interrupted(pdf_protocol::kOutOfMemory);
    if (sig == SIGXCPU) return interrupted("the PDF reader used up its processor time limit and was stopped");
    if (sig == SIGSEGV || sig == SIGBUS || sig == SIGABRT || sig == SIGILL || sig == SIGFPE)
        return interrupted(std::string("the PDF reader crashed (") + ::strsignal(sig) + ")");
    return interrupted(std::string("the PDF reader was stopped by a signal (") + ::strsignal(sig) + ")");
}

std::string duration_text(std::chrono::milliseconds wall) {
    // A limit of 30000 ms reads as "30 seconds", while 1500 stays "1500 ms".
    if (wall.count() % 1000 == 0) return std::to_string(wall.count() / 1000) + " seconds";
    return std::to_string(wall.count()) + " ms";
}

// Waits for the child to end, filling `usage` with what it used; kills it when it is still
// there at the deadline.
int reap(pid_t pid, Clock::time_point deadline, bool& killed, rusage& usage) {
    int status = 0;
    for (;;) {
        pid_t r = ::wait4(pid, &status, WNOHANG, &usage);
        if (r == pid) return status;
        // With the child's status unavailable, 0 reads as a normal exit and leaves the outcome to
        // the caller's other checks.
        if (r < 0 && errno != EINTR) return 0;
        if (Clock::now() >= deadline && !killed) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        // After SIGKILL the wait may block, since the child cannot refuse to end. A caller that
        // has already sent the signal passes killed as true and so does not wait for the deadline.
        if (killed) {
            while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::optional<std::uint64_t> parse_count(const std::string& text) {
    // Nineteen digits always fit in 64 bits, so stoull cannot overflow, and the digit test keeps
    // out the signs and spaces it would accept.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19)
        return std::nullopt;
    return std::stoull(text);
}

}  // namespace

// The answer is a line with the page count, then one record per page in order, then a done line. A
// record is either a line naming an unreadable page or a line with a byte count followed by
// exactly that many bytes, which may hold newlines themselves. A failure line may come in place of
// the next record and ends the parse.
PdfWorkerOutcome parse_pdf_worker_output(std::string_view out, std::uint32_t max_pages) {
    std::size_t at = 0;
    auto next_line = [&](std::string& line) {
        std::size_t end = out.find('\n', at);
        // A last line without its newline counts as not received, since it may be cut short.
        if (end == std::string_view::npos) return false;
        line = std::string(out.substr(at, end - at));
        at = end + 1;
        return true;
    };
    auto rest_of = [](const std::string& line) { return line.size() > 2 ? line.substr(2) : std::string(); };
    auto unexpected = [] { return interrupted("the PDF reader gave an answer that cannot be read"); };
    std::string line;
    if (!next_line(line) || line.empty()) return interrupted("the PDF reader stopped without an answer");
    switch (line[0]) {
        case pdf_protocol::kUnreadable: return {Kind::Unreadable, 0, rest_of(line), {}};
        case pdf_protocol::kWorkerFailure: return interrupted(rest_of(line));
        case pdf_protocol::kPages: break;
        default: return unexpected();
    }
    auto count = parse_count(rest_of(line));
    if (!count || *count > UINT32_MAX) return unexpected();
    auto pages = static_cast<std::uint32_t>(*count);
    if (pages > max_pages) return {Kind::TooManyPages, pages, {}, {}};

    PdfWorkerOutcome outcome{Kind::Text, pages, {}, {}};
    std::uint32_t page = 0;
    bool any_read = false;
    for (;;) {
        if (!next_line(line)) return interrupted("the PDF reader stopped before it finished");
        char kind = line.empty() ? '\0' : line[0];
        if (kind == pdf_protocol::kUnreadable) return {Kind::Unreadable, pages, rest_of(line), {}};
        if (kind == pdf_protocol::kWorkerFailure) return interrupted(rest_of(line));
        if (line == std::string(1, pdf_protocol::kDone)) break;
        if (page == pages) return unexpected();
        ++page;
        // The number has to be that of the page now due: after two records only 3 is taken, and
        // anything else falls through to the refusal below.
        if (kind == pdf_protocol::kUnreadablePage && rest_of(line) == std::to_string(page)) {
            outcome.unreadable_pages.push_back(page);
            continue;
        }
        auto size = kind == pdf_protocol::kPageText ? parse_count(rest_of(line)) : std::nullopt;
        if (!size) return unexpected();
        // Compared with what remains rather than added to the position, so a huge size cannot wrap
        // round.
        if (*size > out.size() - at) return interrupted("the PDF reader stopped before it finished");
        // With page 2 of 3 unreadable, pages 1 and 3 are still joined by a single blank line.
        if (any_read) outcome.text += "\n\n";
        outcome.text.append(out.substr(at, *size));
        at += *size;
        // Kept apart from the text being empty: a page of 0 bytes was read, so a scan without text
        // comes out as Text and extract_pdf_plain_text gives the message about it. A document of 0
        // pages never gets here and ends as Unreadable.
        any_read = true;
    }
    if (page != pages) return unexpected();
    if (!any_read) return {Kind::Unreadable, pages, "no page of the document can be read", {}};
    return outcome;
}

std::filesystem::path pdf_text_worker_path() {
#ifdef QS_TESTING
    // The tests put a worker of their own in its place.
    if (const char* over = std::getenv("QS_PDF_TEXT_WORKER"); over && *over) return over;
#endif
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        if (auto installed = installed_helper(self, kPdfTextHelperName)) return *installed;
    }
    // An empty path makes run_pdf_text_worker report that the reader is not installed.
    return {};
}

PdfWorkerOutcome run_pdf_text_worker(const std::filesystem::path& worker, const std::string& pdf_path,
                                     std::uint32_t max_pages, const PdfWorkerLimits& limits) {
    if (worker.empty()) return interrupted("the PDF reader is not installed");
    std::string worker_text = worker.string();
    std::string pages_text = std::to_string(max_pages);
    // Built before the fork because the child may not allocate. The pointers lead into the strings
    // above, which must not change before the exec.
    std::vector<char*> argv{worker_text.data(), const_cast<char*>(pdf_path.c_str()), pages_text.data(), nullptr};

    Fd out_read, out_write, log_read, log_write, err_read, err_write;
    if (!make_pipe(out_read, out_write) || !make_pipe(log_read, log_write) || !make_pipe(err_read, err_write))
        return interrupted(std::string("the PDF reader could not be started: ") + std::strerror(errno));

    auto deadline = Clock::now() + limits.wall_time;
    pid_t pid = ::fork();
    if (pid < 0) return interrupted(std::string("the PDF reader could not be started: ") + std::strerror(errno));
    if (pid == 0)
        exec_worker(out_write.get(), log_write.get(), err_write.get(), worker_text.c_str(), argv.data(), limits);

    // While the parent held a write end, its reads would never see end of file, even after the
    // worker had gone.
    out_write.reset();
    log_write.reset();
    err_write.reset();

    std::string out, log_tail;
    constexpr std::size_t kLogTail = 4096;
    bool killed = false;
    bool too_long = false;
    bool too_much = false;
    char buf[65536];
    // Both streams are read until the worker closes them, so that it never waits on a full pipe.
    while (out_read.get() >= 0 || log_read.get() >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            too_long = true;
            break;
        }
        // poll skips a negative descriptor, so a stream that has closed drops out while the other
        // is still read.
        pollfd p[2] = {{out_read.get(), POLLIN, 0}, {log_read.get(), POLLIN, 0}};
        int r = ::poll(p, 2, static_cast<int>(std::min<long long>(left, 1000)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        if (p[1].revents) {
            ssize_t n = ::read(log_read.get(), buf, sizeof buf);
            if (n > 0) {
                log_tail.append(buf, static_cast<std::size_t>(n));
                if (log_tail.size() > kLogTail) log_tail.erase(0, log_tail.size() - kLogTail);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                log_read.reset();
            }
        }
        if (p[0].revents) {
            ssize_t n = ::read(out_read.get(), buf, sizeof buf);
            if (n > 0) {
                out.append(buf, static_cast<std::size_t>(n));
                if (out.size() > limits.max_output_bytes) {
                    too_much = true;
                    break;
                }
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                out_read.reset();
            }
        }
    }
    if (too_long || too_much) {
        ::kill(pid, SIGKILL);
        killed = true;
    }
    rusage usage{};
    int status = reap(pid, deadline, killed, usage);

    int exec_errno = 0;
    // The worker has ended by now, so this gives either an error number or end of file. It comes
    // first because a failed exec also leaves empty output and exit status 127, which say less.
    if (::read(err_read.get(), &exec_errno, sizeof exec_errno) == sizeof exec_errno)
        return interrupted(std::string("the PDF reader could not be started: ") + std::strerror(exec_errno));

    // The second half covers a worker that closed both streams but did not exit, which reap then
    // stopped at the deadline.
    if (too_long || (killed && !too_much))
        return interrupted("the PDF reader did not finish within " + duration_text(limits.wall_time) +
                           " and was stopped");
    if (too_much) return interrupted("the PDF reader produced more text than an import can hold");
    // Linux gives ru_maxrss in kilobytes, while the limit it is compared with is in bytes.
    if (WIFSIGNALED(status))
        return signal_outcome(WTERMSIG(status), log_tail, static_cast<std::uint64_t>(usage.ru_maxrss) * 1024, limits);
    PdfWorkerOutcome outcome = parse_pdf_worker_output(out, max_pages);
    // A non-zero exit overrules an answer that looks complete, but a reason the parser has already
    // found is kept as the more exact one.
    if (outcome.kind != Kind::Interrupted && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return interrupted("the PDF reader ended with exit status " + std::to_string(WEXITSTATUS(status)));
    return outcome;
}

}  // namespace qs
