// Plain JSON conversion of entry lists, in both directions. Touches no file and no state.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "korvane/fw/result.h"

namespace korvane {

// Writes `entries` (a JSON array of any values) as indented text: two spaces per level, one
// member or element per line, objects with their keys in byte order, no final line break.
// Only the format "json" is written (compared exactly). Fails with "CSV 格式暂不支持" for
// "csv", "不支持的格式" for any other name, "导出失败: {}" when a string is not UTF-8.
[[nodiscard]] fw::Result<std::string> export_entries_text(const nlohmann::json& entries,
                                                          std::string_view format);

// Reads `data` as one JSON array of any values, returned unchanged apart from key order
// (nothing is normalised or deduplicated). Only the format "json" is read. Fails with
// "不支持的格式" for any other name (also "csv"), "导入失败: {}" with the reader's message and
// position when `data` is not one JSON array.
[[nodiscard]] fw::Result<nlohmann::json> import_entries_text(std::string_view data,
                                                             std::string_view format);

}  // namespace korvane
