#pragma once
// Whole-file replacement for files of the data folder: a reader sees the old file or the new
// one, never a part.

#include <filesystem>
#include <functional>
#include <string_view>

#include "korvane/fw/result.h"

namespace korvane::fw {

// The one atomic replace: writes `bytes` to a temporary file beside `path` (mode 0600),
// flushes it to disk, renames it over `path` (a link there is replaced, not followed) and
// flushes the folder, which must exist. On failure the temporary file is removed, the old
// file is left whole, and the result is `failure(errno)` of the step that failed, so each
// caller words its own text.
[[nodiscard]] Result<void> replace_file_atomically(const std::filesystem::path& path,
                                                   std::string_view bytes,
                                                   const std::function<Error(int errnum)>& failure);

// replace_file_atomically, creating a missing parent folder with mode 0700 first. Fails with
// "failed to write {path}: {os text}".
[[nodiscard]] Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace korvane::fw
