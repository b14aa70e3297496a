#pragma once
// The per-run secret that every call of the loopback host's page must carry.
#include <string>
#include <string_view>

namespace qs::loopback {

// 32 bytes from the kernel's random source, as 64 lower-case hex digits.
std::string make_host_key();

// Compares in time that does not depend on where the texts differ, so that a page of another
// origin cannot learn the key one digit at a time.
bool key_matches(std::string_view given, std::string_view expected);

}  // namespace qs::loopback
