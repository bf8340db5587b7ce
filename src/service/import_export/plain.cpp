/*
 * Turns an entry list into JSON text and back, checking the format name before any conversion and
 * reporting failures as error results.
 */
#include "service/import_export/plain.h"

#include <utility>

#include "korvane/fw/args.h"
#include "korvane/fw/envelope.h"
#include "korvane/fw/strict_json.h"

namespace korvane {

using fw::Error;
using fw::Result;
using nlohmann::json;

Result<std::string> export_entries_text(const json& entries, std::string_view format) {
    if (format == "csv") {
        return Error("CSV 格式暂不支持");
    }
    if (format != "json") {
        return Error("不支持的格式");
    }
    try {
        return entries.dump(2, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception& e) {
        return Error("导出失败: " + fw::strip_json_exception_prefix(e.what()));
    }
}

Result<json> import_entries_text(std::string_view data, std::string_view format) {
    if (format != "json") {
        return Error("不支持的格式");
    }
    Result<json> parsed = fw::parse_strict_json_with_position(data);
    if (!parsed) {
        return Error("导入失败: " + parsed.error().text());
    }
    // Valid JSON of another kind, such as a single object, is refused here.
    if (!parsed->is_array()) {
        return Error("导入失败: " + fw::invalid_type_reason(*parsed, "a sequence"));
    }
    return std::move(parsed).value();
}

}  // namespace korvane
