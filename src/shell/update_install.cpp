#include "shell/update_install.h"

#include <cstdlib>
#include <system_error>

#include "shell/process_restart.h"
#include "support/os_error.h"
#include "support/safe_files.h"

namespace qs {

namespace {

constexpr std::uint8_t kElfMagic[] = {0x7f, 'E', 'L', 'F'};

}  // namespace

Result<std::filesystem::path> update_target(const UpdaterConfig& config) {
    if (config.target_override_allowed) {
        const char* given = std::getenv("QS_UPDATE_TARGET");
        if (given && *given) return std::filesystem::path(given);
    }
    std::string replaced = restart_executable();
    if (replaced != "/proc/self/exe") return std::filesystem::path(replaced);
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail("Cannot find the installed program: " + io_error_text(ec));
    return self;
}

Status install_update(std::span<const std::uint8_t> artefact, std::string_view signature_text,
                      const MinisignPublicKey& key, const std::filesystem::path& target) {
    auto verified = verify_minisign(artefact, signature_text, key);
    if (!verified.ok()) return std::move(verified).take_error();
    // A validly signed file meant for another system must not take the program's place.
    if (artefact.size() < sizeof kElfMagic || !std::equal(std::begin(kElfMagic), std::end(kElfMagic), artefact.begin()))
        return fail("The update is not a Linux program.");
    std::string_view bytes(reinterpret_cast<const char*>(artefact.data()), artefact.size());
    Status replaced = write_file_atomic(target, bytes, mode_t(0755));
    if (!replaced.ok()) return fail("Could not install the update: " + replaced.error());
    return ok_status();
}

}  // namespace qs
