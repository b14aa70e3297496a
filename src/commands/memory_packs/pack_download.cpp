#include "commands/memory_packs/pack_download.h"

#include <algorithm>
#include <unordered_set>

#include "build_settings.h"
#include "commands/memory_packs/pack_commands.h"
#include "lib/task_runtime.h"
#include "support/https_fetch.h"
#include "support/lead_in.h"
#include "support/os_error.h"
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
    options.connect_timeout_seconds = static_cast<long>((settings.response_timeout.count() + 999) / 1000);
    options.total_timeout_seconds = 0;
    options.stall_seconds = 0;
    options.response_timeout = settings.response_timeout;
    options.body_timeout = settings.body_timeout;
    options.accept_any_success = true;
    options.failure_lead_in = std::string(kDownloadFailedLead);
    return https_fetch(url, options, "the memory pack");
}

namespace {

// The path an entry is written to: "\\" read as "/", and empty and "." parts dropped, so that
// the install reports and indexes the note under the path the listing shows. ".." is kept for
// the path rule to refuse.
std::string normalise_entry_path(std::string_view name) {
    std::string out;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

struct PackNote {
    std::string path;
    std::string text;
};

struct PackNotes {
    std::vector<PackNote> notes;
    // Notes the archive names outside the pack folder, by a ".." part or a drive, in whichever
    // name (the raw one or a Unicode path) the format gives: none is written, and each counts as
    // skipped, so that the reply does not read as if the archive held nothing more.
    std::uint32_t outside = 0;
};

bool leads_out_of_pack(std::string_view path) {
    if (!path.ends_with(".md")) return false;
    if (path.size() >= 2 && path[1] == ':') return true;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// Every entry is checked, and every note read, before anything is written: a refused archive
// leaves the vault as it was.
Result<PackNotes> read_pack_notes(ZipReader& zip) {
    PackNotes read;
    std::vector<PackNote>& notes = read.notes;
    std::unordered_set<std::string> paths;
    for (const ZipEntry& entry : zip.entries()) {
        QS_CHECK(with_lead_in(zip.check_entry(entry), "Could not read zip entry: "));
        if (!is_valid_utf8(entry.name))
            return fail(entry.folder ? "Invalid pack folder name" : "Invalid pack file name");
        if (entry.folder) continue;
        std::string path = normalise_entry_path(entry.name);
        if (!is_installable_pack_path(path)) {
            read.outside += leads_out_of_pack(path) ? 1 : 0;
            continue;
        }
        if (entry.symlink) return fail("Could not read zip entry: " + entry.name + " is a symbolic link");
        if (!paths.insert(path).second) return fail("Invalid zip: more than one entry is named " + path);
        auto data = with_lead_in(zip.read_entry(entry), "Could not read zip entry data: ");
        if (!data.ok()) return std::move(data).take_error();
        if (!is_valid_utf8(data.value()))
            return fail("Could not read zip entry data: " + entry.name + ": " + kInvalidUtf8Text);
        notes.push_back({std::move(path), std::move(data).value()});
    }
    // A note cannot also be a folder of another: writing both would fail halfway through.
    for (const PackNote& note : notes) {
        for (std::size_t slash = note.path.find('/'); slash != std::string::npos;
             slash = note.path.find('/', slash + 1))
            if (paths.contains(note.path.substr(0, slash)))
                return fail("Invalid zip: " + note.path.substr(0, slash) + " is both a note and a folder");
    }
    return read;
}

}  // namespace

Result<MemoryPackInstallResult> install_pack_from_zip(const PackVault& destination, const std::string& pack_id,
                                                      const std::string& bytes, const ZipLimits& limits) {
    PackVault vault = destination;
    PackNoteIndex note_index(vault);
    vault.notes = &note_index;
    auto opened = with_lead_in(ZipReader::open(bytes, limits), "Invalid zip: ");
    if (!opened.ok()) return std::move(opened).take_error();
    QS_TRY(read, read_pack_notes(opened.value()));
    MemoryPackInstallResult result{pack_id, {}, read.outside};
    for (const PackNote& note : read.notes) QS_CHECK(write_pack_file(vault, pack_id, note.path, note.text, result));
    QS_CHECK(note_index.finish());
    return result;
}

Result<MemoryPackInstallResult> download_and_install_pack(const std::string& vault_root, const std::string& pack_id,
                                                          const std::string& zip_url, bool force_reinstall,
                                                          const PackDownloadSettings& settings) {
    QS_TRY(id, check_pack_id(pack_id));
    std::string url(trim_white_space(zip_url));
    if (url.size() <= 7 || !url.starts_with("https://")) return fail("Pack download URL must use HTTPS");
    QS_TRY(vault, resolve_pack_vault(vault_root));
    QS_TRY(bytes,
           run_blocking<std::string>([&] { return download_pack_zip(url, settings); }, "Download task failed: "));
    // The installed pack is removed only once the new archive is at hand and opens, so a failed
    // download leaves it as it was.
    if (force_reinstall) {
        auto opens = ZipReader::open(bytes, settings.zip);
        if (opens.ok()) QS_CHECK(remove_existing_pack(vault, id, true));
    }
    QS_CHECK(create_pack_folder(vault, id));
    return run_blocking<MemoryPackInstallResult>([&] { return install_pack_from_zip(vault, id, bytes, settings.zip); },
                                                 "Extract task failed: ");
}

Result<MemoryPackInstallResult> download_and_install_memory_pack(const std::string& vault_root,
                                                                 const std::string& pack_id, const std::string& zip_url,
                                                                 const std::optional<bool>& force_reinstall) {
    return download_and_install_pack(vault_root, pack_id, zip_url, force_reinstall.value_or(false),
                                     default_pack_download_settings());
}

}  // namespace qs
