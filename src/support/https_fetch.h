#pragma once
// One HTTPS GET with the checks every download from outside needs: HTTPS only (redirects
// included), full certificate and host-name verification, a size cap and time limits.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "support/result.h"

namespace qs {

struct HttpsFetchOptions {
    std::string ca_bundle;  // a PEM file of trusted CAs; empty: the system's store
    std::uint64_t max_bytes = 1 << 20;
    long connect_timeout_seconds = 15;
    long total_timeout_seconds = 60;
    // The transfer is given up when it moves less than one byte a second for this long.
    long stall_seconds = 30;
    long max_redirects = 5;
    // When set: the time allowed until the final response's headers are in, and then again for
    // the whole body. Either one running out ends the transfer.
    std::chrono::milliseconds response_timeout{0};
    std::chrono::milliseconds body_timeout{0};
    // Any status below 400 is an answer (not only 200).
    bool accept_any_success = false;
    // When set, failure messages are this text followed by the client's error text alone.
    std::string failure_lead_in;
    // Once, before the first piece of the body: its announced length, when the server gave one.
    std::function<void(std::optional<std::uint64_t>)> on_start;
    // For each piece of the body as it arrives.
    std::function<void(std::size_t)> on_piece;
};

// The body of a 200 answer (or of any answer below 400, when asked). `what` names the download in failure messages ("the update
// manifest").
Result<std::string> https_fetch(const std::string& url, const HttpsFetchOptions& options, std::string_view what);

}  // namespace qs
