#pragma once
// Whole-file replacement for files of the data folder: a reader sees the old file or the new
// one, never a part.

#include <filesystem>
#include <string_view>

#include "korvane/fw/result.h"

namespace korvane::fw {

// Writes `bytes` to a temporary file beside `path` (mode 0600), flushes it to disk, renames
// it over `path` and flushes the folder. Creates a missing parent folder with mode 0700.
// On failure the old file is left whole. Fails with "failed to write {path}: {os text}".
[[nodiscard]] Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace korvane::fw
