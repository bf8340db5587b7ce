#include "korvane/fw/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace korvane::fw {

namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                     const std::function<Error(int errnum)>& failure) {
    const std::filesystem::path dir = path.parent_path();
    std::string temp = (dir / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return failure(errno);
    const auto fail = [&](int errnum) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return failure(errnum);
    };
    if (::fchmod(fd, 0600) != 0) return fail(errno);
    if (!write_all(fd, bytes)) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    // A delayed write error shows up at close.
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
    if (const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes) {
    const auto failure = [&path](int errnum) {
        return Error("failed to write " + path.string() + ": " + std::strerror(errnum));
    };
    const std::filesystem::path dir = path.parent_path();
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        if (ec) return failure(ec.value());
        ::chmod(dir.c_str(), 0700);
    }
    return replace_file_atomically(path, bytes, failure);
}

}  // namespace korvane::fw
