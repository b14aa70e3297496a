/*
 * Lists the Markdown and PDF files directly inside one folder, ordered by lower-cased name. The
 * folder is trimmed, checked and made canonical first, so the paths returned do not run through a
 * link to it. A failure to open or read the folder fails the call; other entries are passed over.
 */
#include "commands/vault/imports/watch_folder.h"

#include <algorithm>
#include <filesystem>

#include "commands/vault_files/vault_paths.h"
#include "support/os_error.h"
#include "support/safe_files.h"
#include "support/unicode_text.h"

namespace qs {

Result<std::vector<WatchFolderCandidate>> list_watch_folder_markdown_candidates(const std::string& watch_folder) {
    std::filesystem::path folder{std::string(trim_white_space(watch_folder))};
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return fail("Watch folder is not available.");
    std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    if (ec) return fail("Could not open watch folder: " + io_error_text(ec));

    std::vector<WatchFolderCandidate> found;
    std::filesystem::directory_iterator it(canonical, ec);
    if (ec) return fail(io_error_text(ec));
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return fail(io_error_text(ec));
        const std::string name = it->path().filename().native();
        std::filesystem::path path = canonical / it->path().filename();
        std::error_code kind_ec;
        // This follows links: a link to a file is listed, one to a folder is not. The separate
        // error code keeps one unreadable entry from ending the scan.
        if (!std::filesystem::is_regular_file(path, kind_ec)) continue;
        const char* kind = has_extension(name, "md") ? "markdown" : has_extension(name, "pdf") ? "pdf" : nullptr;
        if (!kind) continue;
        found.push_back({is_valid_utf8(name) ? name : std::string("file"), path_text(path), kind});
    }
    // A failed increment leaves the end iterator and so ends the loop; without this check a
    // partial list would pass as complete.
    if (ec) return fail(io_error_text(ec));

    std::vector<std::pair<std::string, std::size_t>> keys;
    for (std::size_t i = 0; i < found.size(); ++i) keys.emplace_back(lower_case(found[i].file_name), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<WatchFolderCandidate> sorted;
    sorted.reserve(found.size());
    for (const auto& key : keys) sorted.push_back(std::move(found[key.second]));
    return sorted;
}

}  // namespace qs
