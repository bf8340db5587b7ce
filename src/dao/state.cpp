/*
 * Reads and writes the master-password hash through the shared data-folder helpers, adding only
 * the file name and the error phrases.
 */
#include "dao/state.h"

#include "dao/storage.h"

namespace korvane {

fw::Result<std::optional<std::string>> read_master_password_hash(const fw::AppHandle& app) {
    return read_trimmed_data_file(app, kMasterKeyFile, "读取主密码哈希失败");
}

fw::Result<void> write_master_password_hash(const fw::AppHandle& app, std::string_view hash) {
    return write_named_data_file(app, kMasterKeyFile, hash, "创建密码目录失败",
                                 "写入主密码哈希失败");
}

}  // namespace korvane
