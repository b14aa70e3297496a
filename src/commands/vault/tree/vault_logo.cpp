// The logo is compiled in from the front end's own public folder, so the file a new vault
// receives is byte for byte the picture the front end shows.
#include <cstdint>
#include <span>

#include "commands/vault/tree/vault_assets.h"

asm(".section .rodata\n.balign 16\n.global qs_vault_logo_begin\nqs_vault_logo_begin:\n.incbin \"" QS_WEB_PUBLIC_DIR
    "/quillstack-logo.webp\"\n.global qs_vault_logo_end\nqs_vault_logo_end:\n.previous\n");

extern "C" const std::uint8_t qs_vault_logo_begin[];
extern "C" const std::uint8_t qs_vault_logo_end[];

namespace qs {

std::span<const std::uint8_t> vault_logo_bytes() {
    return {qs_vault_logo_begin, static_cast<std::size_t>(qs_vault_logo_end - qs_vault_logo_begin)};
}

}  // namespace qs
