#pragma once
// Whole-file replacement: a reader sees the old file or the new one, never a part.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "korvane/fw/result.h"

namespace korvane::fw {

// The one atomic replace, under every file write of the program. Writes `bytes` to a new
// temporary file ".{name}.tmp-XXXXXX" in the open folder `dir_fd` (created exclusively, never
// through a link, with permission bits `mode`), flushes it to disk, renames it over `name` in
// that folder (a link there is replaced, never followed) and flushes the folder. On failure
// the temporary file is removed, the old file is left whole, and the result is the system
// error of the step that failed; each caller words its own text.
[[nodiscard]] std::error_code replace_file_at(int dir_fd, const std::string& name,
                                              std::string_view bytes, mode_t mode = 0600);

// replace_file_at in the folder of `path`, which must exist.
[[nodiscard]] std::error_code replace_file_atomically(const std::filesystem::path& path,
                                                      std::string_view bytes);

// replace_file_atomically, creating a missing parent folder with mode 0700 first. Fails with
// "failed to write {path}: {os text}".
[[nodiscard]] Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes);

// True for a name that replace_file_at gives its temporary files; one left behind was cut
// short by the end of its process.
[[nodiscard]] bool is_replace_temporary(std::string_view name);

// Removes from `dir` (not below it) every leftover temporary file of replace_file_at. Call
// it only while no write into `dir` can be running, as at start under the data-folder lock.
void remove_replace_temporaries(const std::filesystem::path& dir);

}  // namespace korvane::fw
