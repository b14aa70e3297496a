#include "commands/memory_packs/pack_download.h"

#include "build_settings.h"
#include "commands/memory_packs/pack_commands.h"
#include "lib/https_fetch.h"
#include "lib/task_runtime.h"
#include "support/lead_in.h"
#include "support/unicode_text.h"

namespace qs {

PackDownloadSettings default_pack_download_settings() {
    PackDownloadSettings settings;
    settings.ca_bundle = QS_PACK_CA_BUNDLE;
    return settings;
}

Result<std::string> download_pack_zip(const std::string& url, const PackDownloadSettings& settings) {
    HttpsFetchOptions options;
    options.ca_bundle = settings.ca_bundle;
    options.max_bytes = settings.max_bytes;
    options.max_redirects = settings.max_redirects;
    options.connect_timeout_seconds =
        static_cast<long>((settings.response_timeout.count() + 999) / 1000);
    options.total_timeout_seconds = 0;
    options.stall_seconds = 0;
    options.response_timeout = settings.response_timeout;
    options.body_timeout = settings.body_timeout;
    options.accept_any_success = true;
    options.failure_lead_in = "Download failed: ";
    return https_fetch(url, options, "the memory pack");
}

namespace {

std::string normalise_entry_path(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    std::string_view rest = name;
    while (rest.starts_with("./")) rest.remove_prefix(2);
    while (rest.starts_with("/")) rest.remove_prefix(1);
    return std::string(rest);
}

}  // namespace

Result<MemoryPackInstallResult> install_pack_from_zip(const PackVault& destination, const std::string& pack_id,
                                                      const std::string& bytes, const ZipLimits& limits) {
    PackVault vault = destination;
    PackNoteIndex notes(vault);
    vault.notes = &notes;
    auto opened = with_lead_in(ZipReader::open(bytes, limits), "Invalid zip: ");
    if (!opened.ok()) return std::move(opened).take_error();
    ZipReader& zip = opened.value();
    MemoryPackInstallResult result{pack_id, {}, 0};
    for (const ZipEntry& entry : zip.entries()) {
        QS_CHECK(with_lead_in(zip.check_entry(entry), "Could not read zip entry: "));
        if (entry.folder) continue;
        std::string path = normalise_entry_path(entry.name);
        if (!is_installable_pack_path(path)) continue;
        auto data = with_lead_in(zip.read_entry(entry), "Could not read zip entry data: ");
        if (!data.ok()) return std::move(data).take_error();
        QS_CHECK(write_pack_file(vault, pack_id, path, data.value(), result));
    }
    QS_CHECK(notes.finish());
    return result;
}

Result<MemoryPackInstallResult> download_and_install_pack(const std::string& vault_root, const std::string& pack_id,
                                                          const std::string& zip_url, bool force_reinstall,
                                                          const PackDownloadSettings& settings) {
    QS_TRY(id, check_pack_id(pack_id));
    std::string url(trim_white_space(zip_url));
    if (url.size() <= 7 || !url.starts_with("https://")) return fail("Pack download URL must use HTTPS");
    QS_TRY(vault, resolve_pack_vault(vault_root));
    QS_TRY(bytes, run_blocking<std::string>([&] { return download_pack_zip(url, settings); },
                                            "Download task failed: "));
    // The installed pack is removed only once the new archive is at hand and opens, so a failed
    // download leaves it as it was.
    if (force_reinstall) {
        auto opens = ZipReader::open(bytes, settings.zip);
        if (opens.ok()) QS_CHECK(remove_existing_pack(vault, id, true));
    }
    QS_CHECK(create_pack_folder(vault, id));
    return run_blocking<MemoryPackInstallResult>(
        [&] { return install_pack_from_zip(vault, id, bytes, settings.zip); }, "Extract task failed: ");
}

Result<MemoryPackInstallResult> download_and_install_memory_pack(const std::string& vault_root,
                                                                 const std::string& pack_id,
                                                                 const std::string& zip_url,
                                                                 const std::optional<bool>& force_reinstall) {
    return download_and_install_pack(vault_root, pack_id, zip_url, force_reinstall.value_or(false),
                                     default_pack_download_settings());
}

}  // namespace qs
