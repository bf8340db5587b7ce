/*
 * Works out the per-user data, config and cache folders from the environment or the password
 * database, and gives commands access to shared services through AppHandle. The folder getters and
 * locale tolerate a missing context, by an error or a default; pool and data_protection
 * dereference it directly, so they need a handle whose context is filled in.
 */
#include "korvane/fw/app.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "korvane/fw/worker_pool.h"

namespace korvane::fw {
namespace {

// $VAR when it is set and absolute, else <home>/<fallback>, + the identifier.
Result<std::filesystem::path> xdg_dir(const char* variable, const char* fallback) {
    // A relative value counts as unset. With XDG_DATA_HOME=/x the result is /x/<identifier>; with
    // XDG_DATA_HOME=x it is <home>/.local/share/<identifier>.
    if (const char* value = std::getenv(variable); value && value[0] == '/') {
        return std::filesystem::path(value) / kAppIdentifier;
    }
    std::filesystem::path home;
    if (const char* value = std::getenv("HOME"); value && value[0] != '\0') {
        home = value;
    } else {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        // getpwuid_r returns 0 even when no entry matches, so found is tested as well. The strings
        // of the entry live in buffer, so the folder is copied into home before buffer goes out of
        // scope.
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] != '\0') {
            home = found->pw_dir;
        }
    }
    if (home.empty()) return Error("cannot determine the home folder");
    return home / fallback / kAppIdentifier;
}

}  // namespace

Result<std::filesystem::path> XdgPathResolver::data_dir() const {
    return xdg_dir("XDG_DATA_HOME", ".local/share");
}
Result<std::filesystem::path> XdgPathResolver::config_dir() const {
    return xdg_dir("XDG_CONFIG_HOME", ".config");
}
Result<std::filesystem::path> XdgPathResolver::cache_dir() const {
    return xdg_dir("XDG_CACHE_HOME", ".cache");
}

Result<std::filesystem::path> AppHandle::app_data_dir() const {
    if (!context_ || !context_->paths) return Error("cannot determine the home folder");
    return context_->paths->data_dir();
}

Result<std::filesystem::path> AppHandle::app_config_dir() const {
    if (!context_ || !context_->paths) return Error("cannot determine the home folder");
    return context_->paths->config_dir();
}

WorkerPool& AppHandle::pool() const { return *context_->pool; }

DataProtection& AppHandle::data_protection() const { return *context_->data_protection; }

std::string AppHandle::locale() const {
    if (context_ && context_->locale) {
        std::string tag = context_->locale();
        // An empty tag counts as unknown and falls through to the default.
        if (!tag.empty()) return tag;
    }
    return "en-US";
}

}  // namespace korvane::fw
