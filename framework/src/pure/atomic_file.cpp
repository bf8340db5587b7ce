/*
 * Replaces a file by writing a temporary beside it, syncing it and renaming it over the target, so
 * a reader that opens the name finds the old content or the new, not a half-written mix.
 * replace_file_at does the work relative to an open directory; the two path versions open or
 * create that directory first. A crash can leave a temporary behind, which
 * remove_replace_temporaries recognises by the name pattern that temporary_name produces.
 */
#include "korvane/fw/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace korvane::fw {

namespace {

constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempSuffix = 6;
constexpr char kTempChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::error_code system_error(int errnum) { return {errnum, std::system_category()}; }

bool write_all(int fd, std::string_view bytes) {
    // write may take only part of the bytes, so the loop goes on with the rest; an interrupted
    // call is repeated.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Callers read errno after a failure, and a write of zero bytes does not set it.
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// For data.json the result looks like .data.json.tmp-Ab3xYz. is_replace_temporary must be kept in
// step with this shape.
std::string temporary_name(const std::string& name) {
    unsigned char random[kTempSuffix] = {};
    // A short read only makes a name that is more likely taken; O_EXCL still decides.
    if (::getrandom(random, sizeof random, 0) < 0) random[0] = 0;
    std::string temp = "." + name + std::string(kTempMark);
    // sizeof counts the closing NUL of the array, so one is subtracted to keep it out of names.
    for (unsigned char r : random) temp += kTempChars[r % (sizeof kTempChars - 1)];
    return temp;
}

}  // namespace

std::error_code replace_file_at(int dir_fd, const std::string& name, std::string_view bytes,
                                mode_t mode) {
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = temporary_name(name);
        fd = ::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode);
        // Only a name already taken is worth another try; after 101 attempts EEXIST is returned as
        // well.
        if (fd < 0 && (errno != EEXIST || attempt == 100)) return system_error(errno);
    }
    // errno is passed in as a value because close and unlinkat may change it.
    const auto fail = [&](int errnum) {
        if (fd >= 0) ::close(fd);
        ::unlinkat(dir_fd, temp.c_str(), 0);
        return system_error(errnum);
    };
    // The umask narrowed the bits at creation; the file gets exactly `mode`.
    if (::fchmod(fd, mode) != 0) return fail(errno);
    if (!write_all(fd, bytes)) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    // A delayed write error shows up at close.
    const int closed = ::close(fd);
    // The descriptor is gone even if close failed; -1 keeps fail from closing a number that may
    // since have been reused.
    fd = -1;
    if (closed != 0) return fail(errno);
    // Both names are in one directory, so the rename stays within one file system. The sync of the
    // directory afterwards is meant to make the new name last; its result is not reported.
    if (::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) return fail(errno);
    ::fsync(dir_fd);
    return {};
}

std::error_code replace_file_atomically(const std::filesystem::path& path,
                                        std::string_view bytes) {
    const std::filesystem::path dir = path.parent_path();
    const int dir_fd =
        ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return system_error(errno);
    const std::error_code result = replace_file_at(dir_fd, path.filename().string(), bytes);
    ::close(dir_fd);
    return result;
}

Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes) {
    const auto failure = [&path](int errnum) {
        return Error("failed to write " + path.string() + ": " + std::strerror(errnum));
    };
    const std::filesystem::path dir = path.parent_path();
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) {
        // A folder that already exists keeps its mode. When several levels are created, only the
        // innermost is set to 0700.
        std::filesystem::create_directories(dir, ec);
        if (ec) return failure(ec.value());
        ::chmod(dir.c_str(), 0700);
    }
    if (auto failed = replace_file_atomically(path, bytes)) return failure(failed.value());
    return {};
}

bool is_replace_temporary(std::string_view name) {
    // The shortest match is 13 characters: a dot, one character of name, the five of the mark and
    // the six of the suffix, as in .a.tmp-Ab3xYz.
    if (name.size() < 1 + 1 + kTempMark.size() + kTempSuffix || name.front() != '.') return false;
    const std::string_view suffix = name.substr(name.size() - kTempSuffix);
    if (suffix.find_first_not_of(kTempChars) != std::string_view::npos) return false;
    return name.substr(name.size() - kTempSuffix - kTempMark.size(), kTempMark.size()) ==
           kTempMark;
}

// Call this only when no replacement is running in the folder: one under way would lose its
// temporary and fail at the rename. A folder that cannot be opened is skipped silently.
void remove_replace_temporaries(const std::filesystem::path& dir) {
    DIR* handle = ::opendir(dir.c_str());
    if (!handle) return;
    const int dir_fd = ::dirfd(handle);
    while (const dirent* entry = ::readdir(handle)) {
        if (!is_replace_temporary(entry->d_name)) continue;
        struct stat st {};
        // Links are not followed, so a link or a directory with a matching name is left in place.
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode)) {
            ::unlinkat(dir_fd, entry->d_name, 0);
        }
    }
    ::closedir(handle);
}

}  // namespace korvane::fw
