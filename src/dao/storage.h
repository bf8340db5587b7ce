// The data folder: its path, whole-file reads, the one atomic write, copies, listings and
// the archiving of the current space. Says "absent" only for a file that does not exist;
// never judges content.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"

namespace korvane {

inline constexpr std::string_view kMasterKeyFile = "master.key";
inline constexpr std::string_view kPasswordsFile = "passwords.enc";
inline constexpr std::string_view kGroupsFile = "groups.json";
inline constexpr std::string_view kSettingsFile = "settings.json";
inline constexpr std::string_view kDeviceIdFile = "device.id";
inline constexpr std::string_view kCurrentSpaceFile = "current_space.txt";
inline constexpr std::string_view kSpacesFolder = "spaces";
inline constexpr std::string_view kDefaultSpace = "default";
// A new archive is filled in a hidden folder of "spaces" with this prefix, then renamed.
inline constexpr std::string_view kArchiveStagingPrefix = ".archive-new-";
// The live files an archive holds, in copying order.
inline constexpr std::string_view kArchivedFiles[] = {kMasterKeyFile, kPasswordsFile, kGroupsFile,
                                                      kSettingsFile};

// The one process-wide data-folder lock. A command holds it across its read, change and
// write of data files (key derivation included), never while waiting on the page. It is
// recursive, so services that take it too can run inside a command that holds it.
[[nodiscard]] std::unique_lock<std::recursive_mutex> lock_data_folder();

// Test seam: when set, called before every rename, removal and atomic write of this file's
// functions, so a test can stop a process at any step of a file exchange. Unset in the
// program.
void set_file_step_hook(std::function<void()> hook);

// The system's message for `errnum` with its number: "No such file or directory (os error 2)".
std::string os_error_text(int errnum);

// The data folder, resolved anew (never created). Fails with "获取应用数据目录失败: {}".
fw::Result<std::filesystem::path> get_app_data_dir(const fw::AppHandle& app);

// Creates `dir` and its missing parents with mode 0700. Fails with "{phrase}: {os text}".
fw::Result<void> create_private_dirs(const std::filesystem::path& dir, std::string_view phrase);

// The whole file as bytes; nullopt only when it does not exist. Any other failure (a folder
// in its place, an unreadable path) fails with "{phrase}: {os text}".
fw::Result<std::optional<std::string>> read_file_bytes(const std::filesystem::path& file,
                                                       std::string_view phrase);

// read_file_bytes, then the UTF-8 check ("{phrase}: {utf-8 message}").
fw::Result<std::optional<std::string>> read_text_file(const std::filesystem::path& file,
                                                      std::string_view phrase);

// Replaces `file` atomically: writes a temporary file (0600) in the same folder, flushes it,
// renames it over the target and flushes the folder. On failure the old file stays whole and
// no temporary file is left. The folder must exist. Fails with "{phrase}: {os text}".
fw::Result<void> write_file_atomic(const std::filesystem::path& file, std::string_view bytes,
                                   std::string_view phrase);

// Copies `from` over `to` with write_file_atomic. Fails with "{phrase}: {os text}".
fw::Result<void> copy_file_atomic(const std::filesystem::path& from,
                                  const std::filesystem::path& to, std::string_view phrase);

// True when `path` exists; false only when it does not. Fails with "{phrase}: {os text}".
fw::Result<bool> path_exists(const std::filesystem::path& path, std::string_view phrase);

// Writes `text` as the whole content of the data-folder file `name`, creating the folder.
// Fails with "获取应用数据目录失败: {}", "创建目录失败: {}" or "写入文件失败: {}".
fw::Result<void> write_data_file(const fw::AppHandle& app, std::string_view name,
                                 std::string_view text);

// The text of the data-folder file `name`, unchanged; "" when it does not exist. Fails with
// "获取应用数据目录失败: {}" or "读取文件失败: {}" (also for invalid UTF-8).
fw::Result<std::string> read_data_file(const fw::AppHandle& app, std::string_view name);

// For the small trimmed text files of the data folder: the trimmed text, nullopt when
// absent or blank; failures read "{phrase}: {}".
fw::Result<std::optional<std::string>> read_trimmed_data_file(const fw::AppHandle& app,
                                                              std::string_view name,
                                                              std::string_view phrase);

// Writes a data-folder file, creating the folder: failures read "{dir_phrase}: {}" or
// "{write_phrase}: {}".
fw::Result<void> write_named_data_file(const fw::AppHandle& app, std::string_view name,
                                       std::string_view text, std::string_view dir_phrase,
                                       std::string_view write_phrase);

// True for a name that is one folder name: not empty, not "." or "..", without "/", "\",
// ":", NUL or other control characters (U+0001-U+001F, U+007F-U+009F).
bool is_single_folder_name(std::string_view name);

// The names of the sub-folders of `dir` (not links), unsorted; empty when `dir` does not
// exist. Fails with "{phrase}: {os text}".
fw::Result<std::vector<std::string>> list_folder_names(const std::filesystem::path& dir,
                                                       std::string_view phrase);

// What a path holds, by its own type (a link is kLink, never followed; kOther is a pipe, a
// device or a socket).
enum class PathKind { kAbsent, kFile, kFolder, kLink, kOther };

// The kind of `path`. Fails with "{phrase}: {os text}" when it cannot be looked at.
fw::Result<PathKind> path_kind(const std::filesystem::path& path, std::string_view phrase);

// Renames `from` to `to` in one step, replacing a file at `to`. Fails with
// "{phrase}: {os text}".
fw::Result<void> rename_path(const std::filesystem::path& from, const std::filesystem::path& to,
                             std::string_view phrase);

// Deletes the file (or link) `file`: true when it was deleted, false when nothing was there.
// Never removes a folder. Fails with "{phrase}: {os text}".
fw::Result<bool> remove_file(const std::filesystem::path& file, std::string_view phrase);

// Removes the folder `dir` with everything in it; links inside are removed, never followed.
// What was removed before a failure stays removed. Fails with "{phrase}: {os text}".
fw::Result<void> remove_folder_tree(const std::filesystem::path& dir, std::string_view phrase);

// The text of "current_space.txt", unchanged; "default" when it is missing, unreadable, not
// UTF-8, or the data folder cannot be resolved. Never fails.
std::string current_space_name(const fw::AppHandle& app);

// Copies the live files into "spaces/<name>" when "master.key" or "passwords.enc" exists,
// and returns the name; nullopt when there is nothing to archive. The name is the current
// space's when that is a single folder name other than "default", else
// "archive_%Y%m%d_%H%M%S" in local time, with "_2", "_3", ... when that folder exists.
// A link in place of "spaces" or of the named space's folder is never followed: it fails with
// "创建封存目录失败: {}" before anything is copied. Fails with "获取应用数据目录失败: {}",
// "创建封存目录失败: {}" or "同步文件 {} 失败: {}".
fw::Result<std::optional<std::string>> archive_current_space(const fw::AppHandle& app);

}  // namespace korvane
