#pragma once
// The files at the top level of an outside folder that a bulk import could take.
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "lib/record_shape.h"
#include "support/json.h"
#include "support/result.h"

namespace qs {

struct WatchFolderCandidate {
    static constexpr std::string_view record_name = "WatchFolderCandidate";
    std::string file_name;
    std::string absolute_path;
    std::string kind;  // "markdown" or "pdf"

    static auto members() {
        using R = WatchFolderCandidate;
        return std::tuple{record_field("fileName", &R::file_name), record_field("absolutePath", &R::absolute_path),
                          record_field("kind", &R::kind)};
    }
};

Result<std::vector<WatchFolderCandidate>> list_watch_folder_markdown_candidates(const std::string& watch_folder);

}  // namespace qs
