/*
 * Finds the file to update and replaces it, together with its helpers, by the contents of a signed
 * release. install_update verifies the signature over the whole download before parsing any of it,
 * then stages the files, renames them into place and syncs their folders. It does not note the
 * replaced path for process_restart; a caller that wants a later restart or update to use that
 * path must call note_replaced_program.
 */
#include "shell/updates/update_install.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "shell/updates/process_restart.h"
#include "shell/updates/update_bundle.h"
#include "support/install_layout.h"
#include "support/os_error.h"
#include "support/safe_files.h"

namespace qs {

namespace {

namespace fs = std::filesystem;

// 2^30 bytes, which the unpacking error shows as 1024 MiB.
constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t(1) << 30;

struct Placement {
    fs::path staged;
    fs::path target;
};

void remove_staged(const std::vector<Placement>& placements) {
    // Errors are ignored, since the caller is already reporting the failure that led here.
    std::error_code ec;
    for (const Placement& p : placements) fs::remove(p.staged, ec);
}

// The renames reach the disk with their folders.
void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Result<std::filesystem::path> update_target(const UpdaterConfig& config) {
    if (config.target_override_allowed) {
        const char* given = std::getenv("QS_UPDATE_TARGET");
        // A variable set to empty text counts as not set.
        if (given && *given) return std::filesystem::path(given);
    }
    // A noted path goes before the link, because after a replacement /proc/self/exe no longer
    // names the file now installed.
    std::string replaced = restart_executable();
    if (replaced != "/proc/self/exe") return std::filesystem::path(replaced);
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail("Cannot find the installed program: " + io_error_text(ec));
    return self;
}

Status check_self_updatable(const std::filesystem::path& target) {
    if (is_package_managed_install(target))
        return fail(
            "This copy of Quillstack is installed by the system's package manager: updates come from "
            "the system's packages.");
    return ok_status();
}

Status install_update(std::span<const std::uint8_t> artefact, std::string_view signature_text,
                      const MinisignPublicKey& key, const std::filesystem::path& target) {
    auto verified = verify_minisign(artefact, signature_text, key);
    if (!verified.ok()) return std::move(verified).take_error();
    // A validly signed file meant for another system must not take the program's place.
    QS_TRY(files, read_update_files(artefact, kMaxUnpackedBytes));

    // Every new file is written in full and synced beside the one it replaces before any of them
    // takes its place, so a failure part-way leaves the installed program and helpers as they were.
    std::vector<Placement> placements;
    for (const UpdateFile& file : files) {
        fs::path to = file.name == kProgramFileName ? target : helper_update_target(target, file.name.c_str());
        // The staged file shares the target's folder because a rename cannot cross file systems.
        // Process 4242 would stage the program as ".qs-update-4242-quillstack", so two processes
        // do not share a name.
        fs::path staged = to.parent_path() / (".qs-update-" + std::to_string(::getpid()) + "-" + file.name);
        Status written = write_file_atomic(staged, file.bytes, mode_t(0755));
        if (!written.ok()) {
            remove_staged(placements);
            return fail("Could not install the update: " + written.error());
        }
        placements.push_back({staged, to});
    }
    for (std::size_t i = 0; i < placements.size(); ++i) {
        std::error_code ec;
        fs::rename(placements[i].staged, placements[i].target, ec);
        if (ec) {
            remove_staged({placements.begin() + long(i), placements.end()});
            return fail("Could not install the update: " + io_error_text(ec));
        }
    }
    // Runs once per file, so a folder holding several of them is synced again. A folder that
    // cannot be opened is skipped without failing the installation.
    for (const Placement& p : placements) sync_folder(p.target.parent_path());
    return ok_status();
}

}  // namespace qs
