#pragma once
// The page's permission grant for plug-in operations. The program's own commands need no
// entry; everything named "plugin:..." must be listed here.

#include <string>
#include <string_view>

namespace korvane::fw {

// The label of the one window whose page may call plug-in operations.
inline constexpr std::string_view kMainWindow = "main";

// True when window `window` may call the plug-in operation `op` (for example
// "plugin:fs|read_file"). Names are compared exactly, so "plugin:FS|read_file" is refused.
[[nodiscard]] bool acl_admits(std::string_view window, std::string_view op);

// The refusal text for `op`: "Command {op} not allowed by ACL".
[[nodiscard]] std::string acl_refusal(std::string_view op);

}  // namespace korvane::fw
