#pragma once
// Where the main window was and how large, kept between runs: read at start, put back on the
// screens that are there now, and written again when the window moves, resizes or changes state.
#include <filesystem>
#include <optional>
#include <span>

#include "support/result.h"

namespace qs {

struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenArea&) const = default;
};

struct WindowPlacement {
    // The window's place and size when it is neither maximised nor minimised, so that leaving
    // the maximised state returns to it.
    ScreenArea normal;
    bool maximized = false;
};

// The file in the program's data folder that holds the placement.
std::filesystem::path window_placement_file(const std::filesystem::path& app_data_dir);

// None when the file is missing or does not hold a placement with a positive size.
std::optional<WindowPlacement> read_window_placement(const std::filesystem::path& file);
Status write_window_placement(const std::filesystem::path& file, const WindowPlacement& placement);

// Puts the window on the screen it overlaps most (the first of `screens` when it overlaps none),
// no larger than that screen's area and wholly inside it. `screens` are the work areas of the
// monitors present, the primary first; with none the placement is returned as it is.
WindowPlacement fit_to_screens(WindowPlacement placement, std::span<const ScreenArea> screens);

}  // namespace qs
