#include "lib/https_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace qs {

namespace {

void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    CURL* curl = nullptr;
    const HttpsFetchOptions* options = nullptr;
    std::string body;
    bool started = false;
    bool too_large = false;
};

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
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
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

    CURLcode code = curl_easy_perform(c);
    std::string prefix = "Could not download " + std::string(what) + ": ";
    if (t.too_large || code == CURLE_FILESIZE_EXCEEDED)
        return fail(prefix + "it is larger than " + std::to_string(options.max_bytes) + " bytes.");
    if (code != CURLE_OK) return fail(prefix + (error[0] ? std::string(error) : curl_easy_strerror(code)) + ".");
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return fail(prefix + "the server answered with status " + std::to_string(status) + ".");
    if (!t.started && options.on_start) options.on_start(0);
    return std::move(t.body);
}

}  // namespace qs
