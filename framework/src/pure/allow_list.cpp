/*
 * Decides whether a path may be read or written: it must have been picked since the latest page
 * load and must lie outside the protected directories. begin_page_load empties both sets and
 * returns a new generation number, which add_opened and add_saved compare with the current one, so
 * a pick that finishes after a reload is dropped. One mutex guards the sets and the counter, and
 * check releases it before touching the file system.
 */
#include "korvane/fw/allow_list.h"

#include <stdlib.h>

#include <memory>

namespace korvane::fw {

namespace {

bool is_inside(const std::string& path, const std::filesystem::path& dir) {
    std::string prefix = dir.lexically_normal().string();
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    // The added slash keeps siblings apart: for the directory /a/b, /a/b/c is inside but /a/bc is
    // not.
    return path == prefix || path.starts_with(prefix + "/");
}

std::string real_path(const std::string& path) {
    // With a null buffer realpath allocates the result with malloc, hence free as the deleter.
    // Failure gives an empty string.
    std::unique_ptr<char, decltype(&free)> resolved(::realpath(path.c_str(), nullptr), &free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// For a write the file may not exist yet, so its parent is resolved instead.
std::string resolved_form(const std::string& path, Access access) {
    if (access == Access::kRead) return real_path(path);
    const std::filesystem::path p(path);
    const std::string parent = real_path(p.parent_path().string());
    if (parent.empty()) return {};
    return (std::filesystem::path(parent) / p.filename()).string();
}

}  // namespace

bool is_within_any(const std::string& path, const std::vector<std::filesystem::path>& dirs) {
    for (const auto& dir : dirs) {
        // The directory is compared both as given and with its links resolved, since the path may
        // be in either form.
        const std::string real_dir = real_path(dir.string());
        if (is_inside(path, dir) || (!real_dir.empty() && is_inside(path, real_dir))) return true;
    }
    return false;
}

std::string forbidden_path_text(std::string_view path) {
    return "forbidden path: " + std::string(path);
}

std::uint64_t AllowList::begin_page_load() {
    std::lock_guard lock(mu_);
    readable_.clear();
    writable_.clear();
    return ++generation_;
}

std::uint64_t AllowList::generation() const {
    std::lock_guard lock(mu_);
    return generation_;
}

void AllowList::add_opened(std::uint64_t generation, const std::string& path) {
    std::lock_guard lock(mu_);
    if (generation == generation_) readable_.insert(path);
}

void AllowList::add_saved(std::uint64_t generation, const std::string& path,
                          const std::vector<std::string>& extensions) {
    std::lock_guard lock(mu_);
    if (generation != generation_) return;
    writable_.insert(path);
    // After saving as /d/notes with the extension "txt", /d/notes.txt is writable too.
    for (const auto& ext : extensions) writable_.insert(path + "." + ext);
}

Result<void> AllowList::check(const std::string& path, Access access,
                              const std::vector<std::filesystem::path>& protected_dirs) const {
    // A NUL byte would cut the path short in C calls, so the string checked and the file reached
    // could differ.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
        return Error(forbidden_path_text(path));
    }
    {
        std::lock_guard lock(mu_);
        const auto& picked = access == Access::kRead ? readable_ : writable_;
        if (!picked.contains(path)) return Error(forbidden_path_text(path));
    }
    const std::string resolved = resolved_form(path, access);
    for (const std::string& form : {path, resolved}) {
        if (!form.empty() && is_within_any(form, protected_dirs)) {
            return Error(forbidden_path_text(path));
        }
    }
    return {};
}

}  // namespace korvane::fw
