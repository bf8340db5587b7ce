/*
 * Turns saved window geometry into a plan for reopening the window, and writes that geometry back
 * as text. plan_restore goes through parse_window_state, which picks one labelled object out of
 * the JSON document and fills a WindowState by way of read_int and read_bool. window_state_text
 * writes the same eight keys under "main". Text that is absent or refused gives the default plan,
 * not an error.
 */
#include "korvane/fw/window_state.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "korvane/fw/strict_json.h"

namespace korvane::fw {

namespace {

// An absent key counts as success and leaves `out` untouched, so the default already in the
// caller's struct stands. A value of another type, 800.0 included, fails.
bool read_int(const nlohmann::json& obj, const char* key, int& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_number_integer()) return false;
    // Read at 64 bits first, so that 3000000000 is refused by the range check instead of being
    // narrowed to a wrong int.
    const auto v = it->get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool read_bool(const nlohmann::json& obj, const char* key, bool& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

}  // namespace

std::optional<WindowState> parse_window_state(std::string_view text, std::string_view label) {
    // The strict reader bounds nesting, so a damaged file cannot exhaust the stack.
    const auto doc = parse_strict_json(text);
    if (!doc || !doc->is_object()) return std::nullopt;
    auto it = doc->find(std::string(label));
    if (it == doc->end() || !it->is_object()) return std::nullopt;
    WindowState s;
    // One bad member rejects the whole state; `s` is never returned half filled.
    if (!read_int(*it, "width", s.width) || !read_int(*it, "height", s.height) ||
        !read_int(*it, "x", s.x) || !read_int(*it, "y", s.y) ||
        !read_bool(*it, "maximized", s.maximized) || !read_bool(*it, "visible", s.visible) ||
        !read_bool(*it, "decorated", s.decorated) ||
        !read_bool(*it, "fullscreen", s.fullscreen)) {
        return std::nullopt;
    }
    return s;
}

std::string window_state_text(const WindowState& s) {
    nlohmann::ordered_json main = {
        {"width", s.width},          {"height", s.height},       {"x", s.x},
        {"y", s.y},                  {"maximized", s.maximized}, {"visible", s.visible},
        {"decorated", s.decorated},  {"fullscreen", s.fullscreen},
    };
    nlohmann::ordered_json doc;
    doc["main"] = std::move(main);
    return doc.dump(2);
}

RestorePlan plan_restore(const std::optional<std::string>& text,
                         const std::vector<Rect>& monitors, bool can_position) {
    RestorePlan plan;
    if (!text) return plan;
    const auto state = parse_window_state(*text);
    if (!state) return plan;
    // The minimums are applied before the overlap test, which therefore measures the size the
    // window will really have.
    plan.width = std::max(state->width, kMinWidth);
    plan.height = std::max(state->height, kMinHeight);
    plan.maximized = state->maximized;
    plan.fullscreen = state->fullscreen;
    if (can_position) {
        const auto meets = [&](const Rect& m) {
            // Widened because x plus width can pass the int range. On a monitor spanning 0 to
            // 1920, a window at x 1919 overlaps by one pixel and counts; at x 1920, l equals r and
            // it does not.
            const long long l = std::max<long long>(state->x, m.x);
            const long long t = std::max<long long>(state->y, m.y);
            const long long r = std::min<long long>(1LL * state->x + plan.width,
                                                    1LL * m.x + m.width);
            const long long b = std::min<long long>(1LL * state->y + plan.height,
                                                    1LL * m.y + m.height);
            return l < r && t < b;
        };
        // With no monitors listed nothing matches, and the position stays unset.
        if (std::any_of(monitors.begin(), monitors.end(), meets)) {
            plan.position = std::pair{state->x, state->y};
        }
    }
    return plan;
}

}  // namespace korvane::fw
