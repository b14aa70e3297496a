#include "shell/window_placement.h"

#include <algorithm>
#include <string>

#include "support/json.h"
#include "support/safe_files.h"
#include "support/strict_json.h"

namespace qs {
namespace {

long overlap(const ScreenArea& a, const ScreenArea& b) {
    long w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    long h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

std::optional<int> int_field(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    auto v = it->get<std::int64_t>();
    if (v < -1'000'000 || v > 1'000'000) return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace

std::filesystem::path window_placement_file(const std::filesystem::path& app_data_dir) {
    return app_data_dir / "window-placement.json";
}

std::optional<WindowPlacement> read_window_placement(const std::filesystem::path& file) {
    auto text = read_file_bytes(file);
    if (!text.ok()) return std::nullopt;
    auto json = parse_strict_json_value(*text);
    if (!json.ok() || !json->is_object()) return std::nullopt;
    auto x = int_field(*json, "x"), y = int_field(*json, "y");
    auto width = int_field(*json, "width"), height = int_field(*json, "height");
    auto maximized = json->find("maximized");
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    if (maximized == json->end() || !maximized->is_boolean()) return std::nullopt;
    return WindowPlacement{{*x, *y, *width, *height}, maximized->get<bool>()};
}

Status write_window_placement(const std::filesystem::path& file, const WindowPlacement& placement) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    Json json{{"x", placement.normal.x},
              {"y", placement.normal.y},
              {"width", placement.normal.width},
              {"height", placement.normal.height},
              {"maximized", placement.maximized}};
    return write_file_atomic(file, json_text(json) + "\n");
}

WindowPlacement fit_to_screens(WindowPlacement placement, std::span<const ScreenArea> screens) {
    if (screens.empty()) return placement;
    const ScreenArea* best = &screens.front();
    long most = 0;
    for (const auto& screen : screens) {
        long shared = overlap(placement.normal, screen);
        if (shared > most) {
            most = shared;
            best = &screen;
        }
    }
    ScreenArea& w = placement.normal;
    w.width = std::min(w.width, best->width);
    w.height = std::min(w.height, best->height);
    w.x = std::clamp(w.x, best->x, best->x + best->width - w.width);
    w.y = std::clamp(w.y, best->y, best->y + best->height - w.height);
    return placement;
}

}  // namespace qs
