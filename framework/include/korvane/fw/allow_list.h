#pragma once
// The paths the page may read or write: exactly those the user picked in an open or save
// dialog during the current page load, and never anything in the program's own folders.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/fw/result.h"

namespace korvane::fw {

enum class Access { kRead, kWrite };

// Thread-safe.
class AllowList {
public:
    // Starts a new page load: forgets every pick and returns the new generation.
    std::uint64_t begin_page_load();
    // The generation of the current page load.
    [[nodiscard]] std::uint64_t generation() const;

    // Admits `path`, picked in an open dialog, for reading, if `generation` is still current.
    void add_opened(std::uint64_t generation, const std::string& path);
    // Admits `path`, picked in a save dialog, for writing, and `path` + "." + e for every
    // extension e of that dialog's filters, if `generation` is still current.
    void add_saved(std::uint64_t generation, const std::string& path,
                   const std::vector<std::string>& extensions);

    // Checks `path` for `access`: absolute, no NUL, picked for that access in this page load,
    // and neither it nor its resolved form inside one of `protected_dirs`. The resolved form
    // is the real path of the file for reads, of its parent plus its name for writes.
    // Fails with "forbidden path: {path}".
    [[nodiscard]] Result<void> check(const std::string& path, Access access,
                                     const std::vector<std::filesystem::path>& protected_dirs) const;

private:
    mutable std::mutex mu_;
    std::uint64_t generation_ = 0;     // guarded by mu_
    std::set<std::string> readable_;   // guarded by mu_
    std::set<std::string> writable_;   // guarded by mu_
};

// True when `path`, an absolute path, is one of `dirs` or lies below one, as spelled or as
// its real path resolves.
[[nodiscard]] bool is_within_any(const std::string& path,
                                 const std::vector<std::filesystem::path>& dirs);

// "forbidden path: {path}".
[[nodiscard]] std::string forbidden_path_text(std::string_view path);

}  // namespace korvane::fw
