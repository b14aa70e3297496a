#pragma once
// The port the loopback host listened on last. The page's origin is its address with the port,
// and the browser keeps web storage and caches by origin: the downloaded meaning-search model,
// the chosen vault and every page setting. A host on a new port at each start would leave them
// all behind, so it listens on the port of its last start when that port is free.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "shell/browser/loopback_server.h"

namespace qs::loopback {

// The port kept in `file`, when it holds one.
std::optional<std::uint16_t> kept_port(const std::filesystem::path& file);

// Binds the port kept in `file`, or any free one when there is none or it is taken, and keeps
// the port bound in `file` (creating its folder) for the next start. A failure to keep it costs
// only the next start's origin, so it is not one of binding. The port bound, or no value.
std::optional<std::uint16_t> bind_kept_port(LoopbackServer& server, const std::filesystem::path& file);

}  // namespace qs::loopback
