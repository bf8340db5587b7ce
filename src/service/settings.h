// The settings record read from JSON text, loaded from "settings.json" and reset to its
// defaults; and the settings commands' work: one section read from a JSON value replaces its
// section, with AppState and "settings.json" kept equal.
#pragma once

#include <nlohmann/json.hpp>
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
// the file stays as it was). Sealed secrets are unsealed; one that cannot be unsealed keeps
// its sealed text (see unseal_settings_secrets) and "Failed to unseal the one-time-code secret
// or backup codes; they stay sealed" goes to standard error. Fails with "获取应用数据目录失败: {}" or "读取设置失败: {}".
fw::Result<AppSettings> load_settings(const fw::AppHandle& app);

// Writes the defaults to "settings.json", then puts them into state.settings and returns
// them, under the data-folder lock. On failure (the texts of write_settings_file) the state
// keeps its settings.
fw::Result<AppSettings> reset_settings_to_default(const fw::AppHandle& app, AppState& state);

// Reads one section from a JSON value by the rules of read_settings_record (the value holds
// each key once and visits its keys in byte order, so the first failing field in that order
// is reported). Messages carry no position, and an array longer than the section's fields
// fails with "invalid length {n}, expected fewer elements in array". Consumes the value.
template <class Section>
[[nodiscard]] fw::Result<Section> section_from_value(nlohmann::json&& value);

// A copy of the settings held in `state`. Never fails.
AppSettings get_settings_snapshot(AppState& state);

// Replaces the section named `key` ("ui", "mfa", "autoLock", "importExport" or
// "passwordGenerator", exact case) of the caller's `settings` with the record read from
// `value`; the other sections stay. Fails with "unsupported_setting_item: {key}" or
// "invalid_{key}_format: {reader's message}", leaving `settings` unchanged.
[[nodiscard]] fw::Result<void> apply_setting_update(AppSettings& settings, std::string_view key,
                                                    nlohmann::json&& value);

// Replaces one section of the held settings: the whole record is written to "settings.json"
// first and only then stored in `state`. Holds the data-folder lock throughout, so concurrent
// changes never lose one another and the file always equals what `state` holds. Fails with
// "apply_setting_failed: {}" around apply_setting_update's text (nothing written), or the
// texts of write_settings_file unchanged (state kept).
[[nodiscard]] fw::Result<AppSettings> update_settings_section(const fw::AppHandle& app,
                                                              AppState& state, std::string_view key,
                                                              nlohmann::json&& value);

// {"success":true,"settings":{...}} with the settings in their reply form.
nlohmann::ordered_json settings_response(const AppSettings& settings);

}  // namespace korvane
