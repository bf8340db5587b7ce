// Archived vaults ("spaces"): listing the archives, switching the live vault to one of them,
// deleting one, and the full reset that archives the live vault before clearing it. Every
// operation takes the data-folder lock for its whole run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"

namespace korvane {

// The archives to offer from the folder names found in "spaces": valid UTF-8 single folder
// names that begin with "archive_" (exact case) and differ from `current_space` byte for byte,
// in descending byte order, so time-stamped names come newest first and a longer name
// precedes its own prefix.
[[nodiscard]] std::vector<std::string> listed_space_names(std::vector<std::string> folder_names,
                                                          std::string_view current_space);

// listed_space_names over the real sub-folders of "spaces" (links are not followed). A
// missing or unlistable "spaces" gives an empty list. Fails with "获取应用数据目录失败: {}".
[[nodiscard]] fw::Result<std::vector<std::string>> list_archived_spaces(const fw::AppHandle& app);

// Removes "spaces/<name>" with everything in it (links inside are removed, not followed).
// A name that is not a single folder name, or nothing at that place, does nothing. Fails with
// "获取应用数据目录失败: {}" or "删除失败: {}" (also when the place holds a file or a link);
// what was removed before a failure stays removed.
[[nodiscard]] fw::Result<void> delete_archived_space(const fw::AppHandle& app,
                                                     std::string_view name);

// Makes the archive `name` the live vault. Fails with "历史密码本不存在" (changing nothing)
// unless `name` is a single folder name and "spaces/<name>" is a real folder, not a link.
// Then closes the session, archives the live vault (its failure texts, nothing restored),
// and swaps in the archive's files all or nothing: "master.key" and "passwords.enc" the
// archive lacks are removed, "groups.json" and "settings.json" it lacks stay. The swap and the
// new "current_space.txt" commit together; a failure ("还原文件 {} 失败: {}",
// "写入空间标识失败: {}") leaves the live files as they were. Finally the state is reloaded
// from the restored files (the load's texts; the restored files stay).
[[nodiscard]] fw::Result<void> restore_archived_space(const fw::AppHandle& app, AppState& state,
                                                      std::string_view name);

// Archives the live vault (its failure texts stop everything), deletes "master.key",
// "passwords.enc", "groups.json", "settings.json" and "current_space.txt" (going on past a
// failed deletion), clears the hash and the session flag, and writes the default settings
// (the settings file's texts). Then fails with "删除失败: {}" naming the first file that could
// not be deleted, if any. "device.id" and "spaces" are kept.
[[nodiscard]] fw::Result<void> reset_all_data(const fw::AppHandle& app, AppState& state);

// Run once at start, before any command, while this process holds the data folder: finishes a
// restore or a reset that a previous process left half done (so the folder holds the old
// vault or the new one whole, never a mix), drops the leftovers of exchanges that never
// committed, and removes the temporary files of writes that were cut short. Fails only with
// "获取应用数据目录失败: {}", the journal's "读取文件失败: {}", or the texts of the step of
// the exchange that fails again.
[[nodiscard]] fw::Result<void> recover_data_folder(const fw::AppHandle& app, AppState& state);

}  // namespace korvane
