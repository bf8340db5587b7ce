#include "korvane/fw/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace korvane::fw {

namespace {

Error lock_failed(int errnum) {
    return Error("data_folder_lock_failed: " + std::string(std::strerror(errnum)));
}

// The socket address of `dir`'s show channel; false when the path does not fit.
bool show_address(const std::filesystem::path& dir, sockaddr_un& addr) {
    const std::string path = (dir / kShowSocketFile).string();
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

Result<FolderLock> FolderLock::acquire(const std::filesystem::path& dir) {
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return lock_failed(errno);
    }
    const std::filesystem::path file = dir / kFolderLockFile;
    // flock, not fcntl: its lock belongs to the open file, so it also keeps a second holder
    // inside this process out, and no close of another descriptor of the file drops it.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return lock_failed(errno);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int errnum = errno;
        ::close(fd);
        if (errnum == EWOULDBLOCK) return Error(std::string(kFolderInUse));
        return lock_failed(errnum);
    }
    return FolderLock(fd);
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

int listen_for_show_requests(const std::filesystem::path& dir) {
    sockaddr_un addr;
    if (!show_address(dir, addr)) return -1;
    // A socket file left by a holder that ended is stale: the lock says nobody listens on it.
    ::unlink(addr.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int take_show_requests(int listen_fd) {
    int taken = 0;
    for (;;) {
        const int client = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR) continue;
            return taken;
        }
        ::close(client);
        ++taken;
    }
}

bool ask_holder_to_show(const std::filesystem::path& dir, std::chrono::milliseconds patience) {
    sockaddr_un addr;
    if (!show_address(dir, addr)) return false;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool taken = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (taken) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace korvane::fw
