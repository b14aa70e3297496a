#pragma once
// The files at the top level of an outside folder that a bulk import could take.
#include <string>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qs {

struct WatchFolderCandidate {
    std::string file_name;
    std::string absolute_path;
    std::string kind;  // "markdown" or "pdf"
};

void to_json(Json& j, const WatchFolderCandidate& c);

Result<std::vector<WatchFolderCandidate>> list_watch_folder_markdown_candidates(const std::string& watch_folder);

}  // namespace qs
