#pragma once
// Pack archives downloaded over HTTPS and unpacked into the vault's packs folder.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/memory_packs/pack_install.h"
#include "commands/memory_packs/zip_reader.h"

namespace qs {

struct PackDownloadSettings {
    std::string ca_bundle;  // PEM file of trusted CAs; empty: the system's store
    std::chrono::milliseconds response_timeout{30000};
    std::chrono::milliseconds body_timeout{30000};
    long max_redirects = 10;
    std::uint64_t max_bytes = 64ull << 20;
    ZipLimits zip;
};

// What the command uses: the limits above and the CA file this build was compiled with.
PackDownloadSettings default_pack_download_settings();

// The start of the failure of a download that did not bring the archive.
inline constexpr std::string_view kDownloadFailedLead = "Download failed: ";
Result<std::string> download_pack_zip(const std::string& url, const PackDownloadSettings& settings);
Result<MemoryPackInstallResult> install_pack_from_zip(const PackVault& vault, const std::string& pack_id,
                                                      const std::string& bytes, const ZipLimits& limits);

// The whole command with the given settings.
Result<MemoryPackInstallResult> download_and_install_pack(const std::string& vault_root, const std::string& pack_id,
                                                          const std::string& zip_url, bool force_reinstall,
                                                          const PackDownloadSettings& settings);

}  // namespace qs
