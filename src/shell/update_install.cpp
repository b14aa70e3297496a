#include "shell/update_install.h"

#include <cstdlib>
#include <system_error>

#include "shell/file_replace.h"
#include "shell/process_restart.h"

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
    if (ec) return fail("Cannot find the installed program: " + os_error_text(ec.value()));
    return self;
}

Status install_update(std::span<const std::uint8_t> artefact, std::string_view signature_text,
                      const MinisignPublicKey& key, const std::filesystem::path& target) {
    auto verified = verify_minisign(artefact, signature_text, key);
    if (!verified.ok()) return std::move(verified).take_error();
    // A validly signed file meant for another system must not take the program's place.
    if (artefact.size() < sizeof kElfMagic || !std::equal(std::begin(kElfMagic), std::end(kElfMagic), artefact.begin()))
        return fail("The update is not a Linux program.");
    Status replaced = replace_file(target, artefact, 0755, ExistingMode::Exact);
    if (!replaced.ok()) return fail("Could not install the update: " + replaced.error());
    return ok_status();
}

}  // namespace qs
