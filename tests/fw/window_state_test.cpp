/*
 * Checks how window state survives the trip to text and back, and how saved text becomes a restore
 * plan. The first tests pin the written JSON and the texts the parser refuses. The last one feeds
 * saved or broken text, a monitor layout and a positioning flag to plan_restore and compares the
 * resulting plan. Saved inputs are built with the production writer, so the restore cases also
 * rely on the format the first test fixes.
 */
#include "korvane/fw/window_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using korvane::fw::plan_restore;
using korvane::fw::Rect;
using korvane::fw::WindowState;

// Two screens side by side: x runs from 0 to 1919 on the first and from 1920 to 3199 on the
// second, which is only 1024 high.
const std::vector<Rect> kMonitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};

// The defaults describe a plain visible window, so a case spells out flags only up to the one it
// changes. The order follows the members of WindowState, because the braces fill them by position.
std::string state_text(int w, int h, int x, int y, bool maximized = false, bool visible = true,
                       bool decorated = true, bool fullscreen = false) {
    return korvane::fw::window_state_text({w, h, x, y, maximized, visible, decorated, fullscreen});
}

TEST(WindowStateFile, WritesPrettyJsonInFixedOrderAndReadsItBack) {
    const std::string expected =
        "{\n"
        "  \"main\": {\n"
        "    \"width\": 1200,\n"
        "    \"height\": 800,\n"
        "    \"x\": 0,\n"
        "    \"y\": 0,\n"
        "    \"maximized\": false,\n"
        "    \"visible\": true,\n"
        "    \"decorated\": true,\n"
        "    \"fullscreen\": false\n"
        "  }\n"
        "}";
    EXPECT_EQ(korvane::fw::window_state_text(WindowState{}), expected);

    // The negative x shows that a position left of the origin survives the round trip.
    const WindowState s{1000, 700, -5, 20, true, true, true, false};
    const auto back = korvane::fw::parse_window_state(korvane::fw::window_state_text(s));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 1000);
    EXPECT_EQ(back->height, 700);
    EXPECT_EQ(back->x, -5);
    EXPECT_EQ(back->y, 20);
    EXPECT_TRUE(back->maximized);
}

TEST(WindowStateFile, RejectsCorruptTexts) {
    // Each text breaks one expectation: complete JSON, an object at the root, a "main" object,
    // whole numbers, real booleans. 99999999999 is a whole number but does not fit a 32-bit int.
    const char* corrupt[] = {
        "",
        "{",
        "[]",
        "{\"other\": {\"width\": 900}}",
        "{\"main\": 3}",
        "{\"main\": {\"width\": \"900\"}}",
        "{\"main\": {\"width\": 900.5}}",
        "{\"main\": {\"width\": 99999999999}}",
        "{\"main\": {\"maximized\": 1}}",
        "\xEF\xBB\xBF{\"main\": {}} trailing",
    };
    for (const char* text : corrupt) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(korvane::fw::parse_window_state(text).has_value());
    }
}

TEST(WindowRestore, ClampsSizeKeepsOnScreenPositionAlwaysShowsTheWindow) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        bool can_position;
        int width, height;
        std::optional<std::pair<int, int>> position;
        bool maximized, fullscreen;
    };
    // A window at 3100,900 still covers 100 columns and 124 rows of the second monitor, so its
    // position stays. At x -1000 a 1000-wide window ends exactly where the first monitor begins;
    // touching the edge is not overlap, so the position is dropped but the size kept. Without
    // usable text the plan has no position at all, which differs from a saved 0,0.
    const Case cases[] = {
        {"missing file", std::nullopt, true, 1200, 800, std::nullopt, false, false},
        {"corrupt json", std::string("{\"main\":"), true, 1200, 800, std::nullopt, false, false},
        {"saved size and position", state_text(1000, 700, 100, 50), true, 1000, 700,
         std::pair{100, 50}, false, false},
        {"position ignored off X11", state_text(1000, 700, 100, 50), false, 1000, 700, std::nullopt,
         false, false},
        {"300 x 200 is clamped", state_text(300, 200, 10, 10), true, 800, 600, std::pair{10, 10},
         false, false},
        {"off-screen position dropped", state_text(1000, 700, 5000, 3000), true, 1000, 700,
         std::nullopt, false, false},
        {"left of every monitor", state_text(1000, 700, -1000, 0), true, 1000, 700, std::nullopt,
         false, false},
        {"partly on the second monitor", state_text(1000, 700, 3100, 900), true, 1000, 700,
         std::pair{3100, 900}, false, false},
        {"maximized keeps normal size", state_text(1000, 700, 0, 0, true), true, 1000, 700,
         std::pair{0, 0}, true, false},
        {"fullscreen", state_text(1200, 800, 0, 0, false, true, true, true), true, 1200, 800,
         std::pair{0, 0}, false, true},
        {"visible false still shows", state_text(900, 650, 0, 0, false, false), true, 900, 650,
         std::pair{0, 0}, false, false},
        {"decorated false still decorates", state_text(900, 650, 0, 0, false, true, false), true,
         900, 650, std::pair{0, 0}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = plan_restore(c.text, kMonitors, c.can_position);
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
        EXPECT_EQ(plan.position, c.position);
        EXPECT_EQ(plan.maximized, c.maximized);
        EXPECT_EQ(plan.fullscreen, c.fullscreen);
    }
}

}  // namespace
