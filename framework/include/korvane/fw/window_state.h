#pragma once
// The saved geometry of the window "main" in "<data folder>/.window-state.json", and the
// plan for restoring it at start.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::fw {

inline constexpr std::string_view kWindowStateFile = ".window-state.json";
inline constexpr int kDefaultWidth = 1200;
inline constexpr int kDefaultHeight = 800;
inline constexpr int kMinWidth = 800;
inline constexpr int kMinHeight = 600;

struct WindowState {
    int width = kDefaultWidth;  // last unmaximized inner size
    int height = kDefaultHeight;
    int x = 0;
    int y = 0;
    bool maximized = false;
    bool visible = true;
    bool decorated = true;
    bool fullscreen = false;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// What to apply to a new window. The window is always shown and decorated.
struct RestorePlan {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    std::optional<std::pair<int, int>> position;  // only when it meets a monitor
    bool maximized = false;
    bool fullscreen = false;
};

// The state of window `label` in the file text, or nullopt for a corrupt text, a missing
// entry or a field of the wrong kind. Missing fields take their defaults.
[[nodiscard]] std::optional<WindowState> parse_window_state(std::string_view text,
                                                            std::string_view label = "main");

// The file text for window "main": pretty JSON with two spaces, fields in a fixed order.
[[nodiscard]] std::string window_state_text(const WindowState& state);

// The plan for `text` (nullopt = no file): size clamped to at least 800 x 600, position kept
// only when `can_position` (X11) and the window rectangle meets one of `monitors`.
// A missing or corrupt file gives the defaults.
[[nodiscard]] RestorePlan plan_restore(const std::optional<std::string>& text,
                                       const std::vector<Rect>& monitors, bool can_position);

}  // namespace korvane::fw
