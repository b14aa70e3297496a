/*
 * Starts the worker with fork and exec, gathers its standard output through one pipe and hears of
 * a failed exec through a second. The child puts processor, memory and file limits on itself
 * before the exec; wall time and output size are watched by the parent. run_pdf_text_worker first
 * drains the output, then reaps the child and only then judges the run: a failed exec comes first,
 * then the parent's own limits, then a signal, then the parsed output with the exit status.
 */
#include "commands/vault/pdf_text_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "commands/vault/pdf_text_protocol.h"
#include "lib/install_layout.h"

#ifndef QS_PDF_TEXT_WORKER_BUILD_PATH
#define QS_PDF_TEXT_WORKER_BUILD_PATH ""
#endif

namespace qs {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = PdfWorkerOutcome::Kind;

PdfWorkerOutcome interrupted(std::string why) { return {Kind::Interrupted, 0, std::move(why)}; }

// Owns one file descriptor and closes it on every way out of a function; -1 means it holds none.
// Copying is deleted because two owners would close the same number twice, perhaps after it was
// reused.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    void reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

bool make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    // Close-on-exec keeps these descriptors out of other programs started meanwhile, and it closes
    // the exec-error pipe by itself when the worker's exec succeeds.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
    return true;
}

// Everything the child does between fork and exec is async-signal-safe: the program has other
// threads whose locks a forked child must never touch.
[[noreturn]] void exec_worker(int out_fd, int exec_error_fd, const char* worker, char* const argv[],
                              const PdfWorkerLimits& limits) {
    // The copy made by dup2 does not inherit close-on-exec, so standard output stays open in the
    // worker.
    if (::dup2(out_fd, STDOUT_FILENO) < 0) ::_exit(127);
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
        ::dup2(null_fd, STDIN_FILENO);
        ::dup2(null_fd, STDERR_FILENO);
    }
    // At the soft limit the kernel sends SIGXCPU, which signal_outcome reports as such; the hard
    // limit one second later kills a worker that ignores it.
    rlimit cpu{limits.cpu_seconds, limits.cpu_seconds + 1};
    rlimit memory{limits.address_space_bytes, limits.address_space_bytes};
    rlimit no_core{0, 0};
    // The worker cannot make any regular file grow, while its output still passes because a pipe
    // is not subject to this limit.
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
    // Reached only when execve failed. The errno goes to the parent as raw bytes, since building a
    // message here could allocate memory, which is not allowed between fork and exec.
    int err = errno;
    ssize_t ignored = ::write(exec_error_fd, &err, sizeof err);
    (void)ignored;
    ::_exit(127);
}

PdfWorkerOutcome signal_outcome(int sig) {
    if (sig == SIGXCPU) return interrupted("the PDF reader used up its processor time limit and was stopped");
    if (sig == SIGSEGV || sig == SIGBUS || sig == SIGABRT || sig == SIGILL || sig == SIGFPE)
        return interrupted(std::string("the PDF reader crashed (") + ::strsignal(sig) + ")");
    return interrupted(std::string("the PDF reader was stopped by a signal (") + ::strsignal(sig) + ")");
}

// Whole seconds are written as seconds and the rest as milliseconds: 60000 gives "60 seconds", 300
// gives "300 ms".
std::string duration_text(std::chrono::milliseconds wall) {
    if (wall.count() % 1000 == 0) return std::to_string(wall.count() / 1000) + " seconds";
    return std::to_string(wall.count()) + " ms";
}

// Waits for the child to end; kills it when it is still there at the deadline.
int reap(pid_t pid, Clock::time_point deadline, bool& killed) {
    int status = 0;
    for (;;) {
        // Does not block, so the deadline is still checked for a worker that has closed its output
        // but keeps running.
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return 0;
        if (Clock::now() >= deadline && !killed) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        if (killed) {
            // After SIGKILL the end is certain, so a blocking wait is fine; it is repeated only
            // when a signal interrupts it.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

PdfWorkerOutcome parse_output(const std::string& out, std::uint32_t max_pages) {
    auto line_end = out.find('\n');
    if (out.empty() || line_end == std::string::npos) return interrupted("the PDF reader stopped without an answer");
    std::string first = out.substr(0, line_end);
    // Skips the kind letter and the space: "P 21" gives "21", and a line without a description
    // gives an empty string.
    std::string rest = first.size() > 2 ? first.substr(2) : std::string();
    switch (first[0]) {
        case pdf_protocol::kUnreadable: return {Kind::Unreadable, 0, rest};
        case pdf_protocol::kWorkerFailure: return interrupted(rest);
        case pdf_protocol::kPages: break;
        default: return interrupted("the PDF reader gave an answer that cannot be read");
    }
    char* end = nullptr;
    errno = 0;
    unsigned long long count = std::strtoull(rest.c_str(), &end, 10);
    // The empty case needs its own test, because strtoull turns an empty string into 0 without
    // reporting an error.
    if (rest.empty() || *end != '\0' || errno != 0 || count > UINT32_MAX)
        return interrupted("the PDF reader gave an answer that cannot be read");
    auto pages = static_cast<std::uint32_t>(count);
    // With a limit of 20, "P 21" ends here as TooManyPages with 21 pages, and nothing after the
    // header is looked at.
    if (pages > max_pages) return {Kind::TooManyPages, pages, {}};

    std::string after = out.substr(line_end + 1);
    auto second_end = after.find('\n');
    if (second_end == std::string::npos) return interrupted("the PDF reader stopped before it finished");
    std::string second = after.substr(0, second_end);
    if (second.size() >= 2 && second[0] == pdf_protocol::kUnreadable) return {Kind::Unreadable, pages, second.substr(2)};
    if (second.size() >= 2 && second[0] == pdf_protocol::kWorkerFailure) return interrupted(second.substr(2));
    if (second != std::string(1, pdf_protocol::kText)) return interrupted("the PDF reader gave an answer that cannot be read");
    return {Kind::Text, pages, after.substr(second_end + 1)};
}

}  // namespace

std::filesystem::path pdf_text_worker_path() {
    // An override that is set but empty counts as not set.
    if (const char* over = std::getenv("QS_PDF_TEXT_WORKER"); over && *over) return over;
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        if (auto installed = installed_helper(self, kPdfTextHelperName)) return *installed;
    }
    return QS_PDF_TEXT_WORKER_BUILD_PATH;
}

PdfWorkerOutcome run_pdf_text_worker(const std::filesystem::path& worker, const std::string& pdf_path,
                                     std::uint32_t max_pages, const PdfWorkerLimits& limits) {
    if (worker.empty()) return interrupted("the PDF reader is not installed");
    std::string worker_text = worker.string();
    std::string pages_text = std::to_string(max_pages);
    // Built before the fork, because the child may not allocate. The list ends in a null pointer,
    // as execve requires, and points into strings that live until this function returns.
    std::vector<char*> argv{worker_text.data(), const_cast<char*>(pdf_path.c_str()), pages_text.data(), nullptr};

    Fd out_read, out_write, err_read, err_write;
    if (!make_pipe(out_read, out_write) || !make_pipe(err_read, err_write))
        return interrupted(std::string("the PDF reader could not be started: ") + std::strerror(errno));

    // Taken before the fork, so the time the worker needs to start counts towards its limit.
    auto deadline = Clock::now() + limits.wall_time;
    pid_t pid = ::fork();
    if (pid < 0) return interrupted(std::string("the PDF reader could not be started: ") + std::strerror(errno));
    if (pid == 0) exec_worker(out_write.get(), err_write.get(), worker_text.c_str(), argv.data(), limits);

    // The parent has to give up its write ends, or its reads would never see end of file after the
    // worker exits.
    out_write.reset();
    err_write.reset();

    std::string out;
    bool killed = false;
    bool too_long = false;
    bool too_much = false;
    char buf[65536];
    // The output is drained before the child is reaped: a worker with more text than a pipe holds
    // would otherwise block in its write and never end.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            too_long = true;
            break;
        }
        pollfd p{out_read.get(), POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        ssize_t n = ::read(out_read.get(), buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Zero is end of file, the normal way out of the loop once the worker has closed its
        // output.
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > limits.max_output_bytes) {
            too_much = true;
            break;
        }
    }
    if (too_long || too_much) {
        ::kill(pid, SIGKILL);
        killed = true;
    }
    int status = reap(pid, deadline, killed);

    int exec_errno = 0;
    // After a successful exec the pipe is closed with nothing in it, so the read returns 0; a full
    // int means that the worker never ran.
    if (::read(err_read.get(), &exec_errno, sizeof exec_errno) == sizeof exec_errno)
        return interrupted(std::string("the PDF reader could not be started: ") + std::strerror(exec_errno));

    // The second condition covers a worker that closed its output in time but was still running at
    // the deadline, so that reap had to kill it.
    if (too_long || (killed && !too_much))
        return interrupted("the PDF reader did not finish within " + duration_text(limits.wall_time) +
                           " and was stopped");
    if (too_much) return interrupted("the PDF reader produced more text than an import can hold");
    // Judged before the output is parsed, so text from a worker that crashed halfway is never
    // taken for a result.
    if (WIFSIGNALED(status)) return signal_outcome(WTERMSIG(status));
    PdfWorkerOutcome outcome = parse_output(out, max_pages);
    // An interruption found by the parser is kept, because its message says more than an exit
    // status would.
    if (outcome.kind != Kind::Interrupted && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return interrupted("the PDF reader ended with exit status " + std::to_string(WEXITSTATUS(status)));
    return outcome;
}

}  // namespace qs
