#pragma once
// The reply of the two commands that classify a note.
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "lib/record_shape.h"
#include "support/json.h"

namespace qs {

struct SavedNote {
    static constexpr std::string_view record_name = "SavedNote";
    std::string relative_path;
    // Every note the command wrote, superseded masters first, for the page to refresh and
    // embed again.
    std::vector<std::string> touched_paths;

    static auto members() {
        return std::tuple{record_field("relativePath", &SavedNote::relative_path),
                          record_field("touchedPaths", &SavedNote::touched_paths)};
    }
};

}  // namespace qs
