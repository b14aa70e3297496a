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

std::string_view welcome_note_text();
std::string_view packs_readme_text();
// The same bytes as the logo the front end shows.
std::span<const std::uint8_t> vault_logo_bytes();

// Writes the logo when missing, creates the packs folder and writes its README when missing.
// Fails with "Could not write logo: {}", "Could not create memory packs folder: {}" or
// "Could not write readme: {}".
Status ensure_vault_assets(const fs::path& canonical_root);

}  // namespace qs
