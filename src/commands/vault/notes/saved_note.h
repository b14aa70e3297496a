#pragma once
// The reply of the two commands that classify a note.
#include <string>
#include <vector>

#include "support/json.h"

namespace qs {

struct SavedNote {
    std::string relative_path;
    // Every note the command wrote, superseded masters first, for the page to refresh and
    // embed again.
    std::vector<std::string> touched_paths;
};

inline void to_json(Json& j, const SavedNote& n) {
    j = Json::object();
    j["relativePath"] = n.relative_path;
    j["touchedPaths"] = n.touched_paths;
}

}  // namespace qs
