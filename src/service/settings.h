// The settings record read from JSON text, loaded from "settings.json" and reset to its
// defaults.
#pragma once

#include <string_view>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"
#include "model/settings.h"

namespace korvane {

// Reads one settings record (AppSettings or a section) from JSON text: an object (declared
// keys in any order, case-sensitive; others skipped; a repeated declared key fails with
// "duplicate field `{}`"; missing ones take their defaults) or an array of the values in
// declaration order (missing ones default; a surplus fails with "trailing characters").
// Failures: "invalid type: {}, expected {}", "invalid value: {}, expected {}", the reader's
// syntax messages, "recursion limit exceeded"; with `with_position` each ends in
// " at line {} column {}". Messages never quote string content.
template <class T>
fw::Result<T> read_settings_record(std::string_view text, bool with_position);

// read_settings_record<AppSettings>(text, true); sealed secrets stay sealed here.
fw::Result<AppSettings> parse_app_settings(std::string_view text);

// The settings of "settings.json": the defaults when it does not exist or does not parse
// (then "Failed to parse settings: {}, falling back to default" goes to standard error and
// the file stays as it was). Sealed secrets are unsealed; one that cannot be unsealed reads
// as absent. Fails with "获取应用数据目录失败: {}" or "读取设置失败: {}".
fw::Result<AppSettings> load_settings(const fw::AppHandle& app);

// Writes the defaults to "settings.json", then puts them into state.settings and returns
// them. On failure (the texts of write_settings_file) the state keeps its settings.
fw::Result<AppSettings> reset_settings_to_default(const fw::AppHandle& app, AppState& state);

}  // namespace korvane
