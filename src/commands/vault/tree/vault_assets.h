#pragma once
// The files a new vault receives: the welcome note, the logo it shows, and the memory-packs
// folder with its README. Each is written only where nothing exists yet.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "support/result.h"

namespace qs {

namespace fs = std::filesystem;

inline constexpr const char* kLogoFileName = "quillstack-logo.webp";
inline constexpr const char* kPacksFolderName = "Quillstack-packs";

// The texts of this build. A build without chat gets words that lead to what it has instead.
std::string_view welcome_note_text();
std::string_view packs_readme_text();
std::string_view welcome_note_text(bool chat_in_build);
std::string_view packs_readme_text(bool chat_in_build);
// The same bytes as the logo the front end shows.
std::span<const std::uint8_t> vault_logo_bytes();

// Writes the logo when missing, creates the packs folder and writes its README when missing.
// Fails with "Could not write logo: {}", "Could not create memory packs folder: {}" or
// "Could not write readme: {}".
Status ensure_vault_assets(const fs::path& canonical_root);

}  // namespace qs
