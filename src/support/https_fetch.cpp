#include "support/https_fetch.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace qs {

namespace {

void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Clock = std::chrono::steady_clock;

struct Transfer {
    CURL* curl = nullptr;
    const HttpsFetchOptions* options = nullptr;
    std::string body;
    bool started = false;
    bool too_large = false;
    // The two phase limits: until the final response's headers, then for its body.
    Clock::time_point phase_start = Clock::now();
    bool in_body = false;
    long last_status = 0;
    const char* timed_out = nullptr;
};

// Marks where the final response's headers end: a blank line after a status that is no redirect.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        std::size_t space = line.find(' ');
        t->last_status =
            space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
    } else if ((line == "\r\n" || line == "\n") && !(t->last_status >= 300 && t->last_status < 400) &&
               t->last_status >= 200 && !t->in_body) {
        t->in_body = true;
        t->phase_start = Clock::now();
    }
    return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    const auto& o = *t->options;
    auto limit = t->in_body ? o.body_timeout : o.response_timeout;
    if (limit.count() > 0 && Clock::now() - t->phase_start > limit) {
        t->timed_out = t->in_body ? "the body did not arrive within " : "the server did not answer within ";
        return 1;
    }
    return 0;
}

std::string duration_text(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " seconds";
    return std::to_string(limit.count()) + " ms";
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (!t->started) {
        t->started = true;
        curl_off_t length = -1;
        curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (t->options->on_start)
            t->options->on_start(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
    }
    if (t->body.size() + n > t->options->max_bytes) {
        t->too_large = true;
        return 0;  // ends the transfer with a write error
    }
    t->body.append(data, n);
    if (t->options->on_piece) t->options->on_piece(n);
    return n;
}

}  // namespace

Result<std::string> https_fetch(const std::string& url, const HttpsFetchOptions& options, std::string_view what) {
    global_init_once();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return fail("Could not start the download of " + std::string(what) + ".");
    Transfer t;
    t.curl = curl.get();
    t.options = &options;
    char error[CURL_ERROR_SIZE] = "";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, options.max_redirects);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.ca_bundle.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_bundle.c_str());
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_seconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, options.total_timeout_seconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stall_seconds);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Worker threads: no signals for time-outs of the name lookup.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Quillstack");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    if (options.response_timeout.count() > 0 || options.body_timeout.count() > 0) {
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }

    CURLcode code = curl_easy_perform(c);
    bool own_lead_in = !options.failure_lead_in.empty();
    std::string prefix = own_lead_in ? options.failure_lead_in : "Could not download " + std::string(what) + ": ";
    std::string stop = own_lead_in ? "" : ".";
    if (t.too_large || code == CURLE_FILESIZE_EXCEEDED)
        return fail(prefix + (own_lead_in ? "the body is" : "it is") + " larger than " +
                    std::to_string(options.max_bytes) + " bytes" + stop);
    if (t.timed_out) {
        auto limit = t.in_body ? options.body_timeout : options.response_timeout;
        return fail(prefix + t.timed_out + duration_text(limit) + stop);
    }
    if (code != CURLE_OK) return fail(prefix + (error[0] ? std::string(error) : curl_easy_strerror(code)) + stop);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    bool answered = options.accept_any_success ? status < 400 : status == 200;
    if (!answered) return fail(prefix + "the server answered with status " + std::to_string(status) + stop);
    if (!t.started && options.on_start) options.on_start(0);
    return std::move(t.body);
}

}  // namespace qs
