#pragma once
// One process per data folder: an exclusive lock across processes, held for the life of its
// holder, so two copies of the program (or of the test bridge) never work on one vault.

#include <chrono>
#include <filesystem>
#include <string_view>

#include "korvane/fw/result.h"

namespace korvane::fw {

// The lock file inside the data folder; it holds nothing and is never archived.
inline constexpr std::string_view kFolderLockFile = ".korvane.lock";
// The refusal when another process holds the folder.
inline constexpr std::string_view kFolderInUse = "data_folder_in_use";

class FolderLock {
  public:
    // Creates `dir` (mode 0700, with its parents) when it is missing and takes the exclusive
    // lock on its lock file without waiting. Fails with "data_folder_in_use" when another
    // holder has it (another process, or another FolderLock of this one), or with
    // "data_folder_lock_failed: {os text}".
    [[nodiscard]] static Result<FolderLock> acquire(const std::filesystem::path& dir);

    FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Releases the lock; the end of the process releases it too, however it ends.
    ~FolderLock();

  private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The hand-over between two copies of the program on one folder: the holder of the lock
// listens on this socket in the folder, and a later copy connects once to ask it to show its
// window before it ends.
inline constexpr std::string_view kShowSocketFile = ".korvane.sock";

// The holder's listening socket (non-blocking, close-on-exec), or -1 when it cannot be made
// (for example a folder path too long for a socket name). Call only while holding the lock.
[[nodiscard]] int listen_for_show_requests(const std::filesystem::path& dir);

// Accepts and closes every request waiting on `listen_fd`; returns how many there were.
int take_show_requests(int listen_fd);

// Asks the holder of `dir` to show its window, trying again for up to `patience` while the
// holder is still starting; false when nobody took the request.
[[nodiscard]] bool ask_holder_to_show(const std::filesystem::path& dir,
                                      std::chrono::milliseconds patience);

}  // namespace korvane::fw
