/*
 * Compares the headers as exact text with strings built from the port, without parsing or case
 * folding, so another spelling of the same address is refused.
 */
#include "shell/browser/request_checks.h"

#include <string>

namespace qs::loopback {

bool host_allowed(std::string_view host, std::uint16_t port) {
    std::string suffix = std::string(":").append(std::to_string(port));
    return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

bool origin_allowed(std::optional<std::string_view> origin, std::string_view host) {
    if (!origin) return true;
    return *origin == "http://" + std::string(host);
}

bool request_allowed(const RequestFacts& facts, std::uint16_t port) {
    if (!facts.host || !host_allowed(*facts.host, port)) return false;
    return origin_allowed(facts.origin, *facts.host);
}

}  // namespace qs::loopback
