/*
 * Reads and writes the device identifier through the shared data-folder helpers, adding only the
 * file name and the error phrases.
 */
#include "dao/device.h"

#include "dao/state.h"
#include "dao/storage.h"

namespace korvane {

fw::Result<std::optional<std::string>> read_device_id(const fw::AppHandle& app) {
    return read_trimmed_data_file(app, kDeviceIdFile, "读取设备ID失败");
}

fw::Result<void> write_device_id(const fw::AppHandle& app, std::string_view id) {
    return write_named_data_file(app, kDeviceIdFile, id, "创建设备目录失败", "写入设备ID失败");
}

}  // namespace korvane
