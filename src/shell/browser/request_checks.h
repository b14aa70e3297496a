#pragma once
// What a request must show before the loopback host answers it. The host listens on the
// loopback address only, but any page the user's browser has open can reach that address:
// the Host check stops pages of other names rebinding to it, the Origin check stops pages of
// other origins posting to it, and the key stops everything that did not get the page address.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qs::loopback {

// "127.0.0.1:PORT" or "localhost:PORT", exactly.
bool host_allowed(std::string_view host, std::uint16_t port);

// An Origin header, when the request has one, must be the origin of the address it was sent
// to: "http://" and the request's own Host.
bool origin_allowed(std::optional<std::string_view> origin, std::string_view host);

struct RequestFacts {
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
};

// Both checks together; a request without a Host header is refused.
bool request_allowed(const RequestFacts& facts, std::uint16_t port);

}  // namespace qs::loopback
