/*
 * Gives the data folder its file operations on top of POSIX calls, and builds the archiving of the
 * live vault from them. System failures are reported as the caller's phrase plus the system's
 * message, and a missing file is kept apart from a failed read. Named writes resolve the folder,
 * create it and then replace the file atomically. Archiving holds the process-wide lock, copies
 * the live files in a fixed order and, for a new archive, publishes the filled folder with a
 * single rename.
 */
#include "dao/storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "korvane/fw/atomic_file.h"
#include "util/text.h"
#include "util/time.h"

namespace korvane {
namespace fs = std::filesystem;
namespace {

fw::Error failed(std::string_view phrase, int errnum) {
    return fw::Error(std::string(phrase) + ": " + os_error_text(errnum));
}

// Sole owner of a descriptor, closing it on every return path. Copying is deleted because two
// owners would close the same number twice, and by then it could belong to another open file.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the result.
    int reset() {
        int rc = 0;
        if (fd_ >= 0) rc = ::close(fd_);
        // Marks the descriptor as closed, so the destructor's later reset does nothing.
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

std::function<void()>& file_step_hook() {
    static std::function<void()> hook;
    return hook;
}

void file_step() {
    if (const auto& hook = file_step_hook()) hook();
}

}  // namespace

void set_file_step_hook(std::function<void()> hook) { file_step_hook() = std::move(hook); }

std::unique_lock<std::recursive_mutex> lock_data_folder() {
    // One static mutex serves all callers; the returned lock releases it when the caller's object
    // is destroyed.
    static std::recursive_mutex data_folder_mutex;
    return std::unique_lock(data_folder_mutex);
}

std::string os_error_text(int errnum) {
    char buffer[256];
    // This strerror_r returns the message pointer, which need not point into buffer, so the return
    // value is used and not the buffer.
    const char* text = strerror_r(errnum, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(errnum) + ")";
}

fw::Result<fs::path> get_app_data_dir(const fw::AppHandle& app) {
    auto dir = app.app_data_dir();
    if (!dir) return fw::Error("获取应用数据目录失败: " + dir.error().text());
    return dir;
}

fw::Result<void> create_private_dirs(const fs::path& dir, std::string_view phrase) {
    fs::path partial;
    for (const auto& part : dir) {
        // Each prefix is tried in turn: for "/a/b" these are "/", "/a" and "/a/b". EEXIST counts
        // as done, and a folder that already exists keeps its mode.
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return failed(phrase, errno);
    }
    struct stat st {};
    // mkdir also reports EEXIST for a plain file, so the final path is checked here. stat follows
    // links, so a link to a folder passes; create_archive_folder adds the stricter check.
    if (::stat(dir.c_str(), &st) != 0) return failed(phrase, errno);
    if (!S_ISDIR(st.st_mode)) return failed(phrase, ENOTDIR);
    return {};
}

fw::Result<std::optional<std::string>> read_file_bytes(const fs::path& file,
                                                       std::string_view phrase) {
    Fd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        // Only ENOENT means absent. Treating another error, such as missing permission, as absent
        // would let a caller take an existing vault for none.
        if (errno == ENOENT) return std::optional<std::string>();
        return failed(phrase, errno);
    }
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return failed(phrase, errno);
    // Opening a folder read-only succeeds, so it has to be turned away here.
    if (S_ISDIR(st.st_mode)) return failed(phrase, EISDIR);
    // Read straight into the text, sized for the file and one byte more, so the end of a
    // file that did not grow is seen without growing the buffer.
    std::string bytes(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536, '\0');
    std::size_t used = 0;
    for (;;) {
        // A 10-byte file gets an 11-byte buffer: the first read fills 10, the next has one byte of
        // room and returns 0. If the file grew and filled all 11, the buffer doubles to 22.
        if (used == bytes.size()) bytes.resize(2 * bytes.size());
        const ssize_t n = ::read(in.get(), bytes.data() + used, bytes.size() - used);
        // A signal interrupted the read before any data arrived, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(phrase, errno);
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    // Cuts off the unused zero bytes, which would otherwise count as file content.
    bytes.resize(used);
    return std::optional<std::string>(std::move(bytes));
}

fw::Result<std::optional<std::string>> read_text_file(const fs::path& file,
                                                      std::string_view phrase) {
    auto bytes = read_file_bytes(file, phrase);
    // Passes on both a failure and an absent file, since neither has text to check.
    if (!bytes || !bytes->has_value()) return bytes;
    if (auto bad = utf8_error(**bytes)) return fw::Error(std::string(phrase) + ": " + *bad);
    return bytes;
}

fw::Result<void> write_file_atomic(const fs::path& file, std::string_view bytes,
                                   std::string_view phrase) {
    file_step();
    if (auto error = fw::replace_file_atomically(file, bytes)) return failed(phrase, error.value());
    return {};
}

fw::Result<void> copy_file_atomic(const fs::path& from, const fs::path& to,
                                  std::string_view phrase) {
    auto bytes = read_file_bytes(from, phrase);
    if (!bytes) return std::move(bytes).error();
    // A copy needs its source, so absence is an error here although read_file_bytes reports it as
    // a normal result.
    if (!bytes->has_value()) return failed(phrase, ENOENT);
    return write_file_atomic(to, **bytes, phrase);
}

fw::Result<bool> path_exists(const fs::path& path, std::string_view phrase) {
    struct stat st {};
    // lstat looks at the link itself, so a link whose target is gone still counts as existing.
    if (::lstat(path.c_str(), &st) == 0) return true;
    if (errno == ENOENT) return false;
    return failed(phrase, errno);
}

fw::Result<void> write_data_file(const fw::AppHandle& app, std::string_view name,
                                 std::string_view text) {
    return write_named_data_file(app, name, text, "创建目录失败", "写入文件失败");
}

// Absent and empty files both give "", so a caller that must tell them apart needs read_text_file.
fw::Result<std::string> read_data_file(const fw::AppHandle& app, std::string_view name) {
    auto dir = get_app_data_dir(app);
    if (!dir) return std::move(dir).error();
    auto text = read_text_file(*dir / name, "读取文件失败");
    if (!text) return std::move(text).error();
    // Moved out, not copied: the vault's file is many megabytes.
    return std::move(*text).value_or(std::string());
}

fw::Result<std::optional<std::string>> read_trimmed_data_file(const fw::AppHandle& app,
                                                              std::string_view name,
                                                              std::string_view phrase) {
    auto dir = get_app_data_dir(app);
    if (!dir) return std::move(dir).error();
    auto text = read_text_file(*dir / name, phrase);
    if (!text) return std::move(text).error();
    if (!text->has_value()) return std::optional<std::string>();
    const std::string_view trimmed = trim_unicode(**text);
    if (trimmed.empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::string(trimmed));
}

fw::Result<void> write_named_data_file(const fw::AppHandle& app, std::string_view name,
                                       std::string_view text, std::string_view dir_phrase,
                                       std::string_view write_phrase) {
    auto dir = get_app_data_dir(app);
    if (!dir) return std::move(dir).error();
    // The folder has to exist first, because the atomic write puts its temporary file there.
    if (auto made = create_private_dirs(*dir, dir_phrase); !made) return made;
    return write_file_atomic(*dir / name, text, write_phrase);
}

bool is_single_folder_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const auto b = static_cast<unsigned char>(c);
        // The view may contain NUL, which the test below 0x20 also catches. Bytes of multi-byte
        // UTF-8 characters are 0x80 or above and pass, so non-ASCII names are allowed.
        if (c == '/' || c == '\\' || c == ':' || b < 0x20 || b == 0x7F) return false;
        // U+0080-U+009F, the C1 controls, are 0xC2 0x80-0x9F in UTF-8.
        if (b == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0) {
            return false;
        }
    }
    return true;
}

fw::Result<std::vector<std::string>> list_folder_names(const fs::path& dir,
                                                       std::string_view phrase) {
    std::vector<std::string> names;
    DIR* handle = ::opendir(dir.c_str());
    if (!handle) {
        // A folder that was never created lists as empty, not as a failure.
        if (errno == ENOENT) return names;
        return failed(phrase, errno);
    }
    errno = 0;
    while (dirent* entry = ::readdir(handle)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // lstat does not follow links, so a link to a folder is left out of the list.
        if (::lstat((dir / name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) names.push_back(name);
    }
    const int errnum = errno;
    ::closedir(handle);
    if (errnum != 0) return failed(phrase, errnum);
    return names;
}

fw::Result<PathKind> path_kind(const fs::path& path, std::string_view phrase) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return PathKind::kAbsent;
        return failed(phrase, errno);
    }
    if (S_ISREG(st.st_mode)) return PathKind::kFile;
    if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
    if (S_ISLNK(st.st_mode)) return PathKind::kLink;
    return PathKind::kOther;
}

fw::Result<void> rename_path(const fs::path& from, const fs::path& to, std::string_view phrase) {
    file_step();
    if (::rename(from.c_str(), to.c_str()) != 0) return failed(phrase, errno);
    return {};
}

fw::Result<bool> remove_file(const fs::path& file, std::string_view phrase) {
    file_step();
    if (::unlink(file.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    return failed(phrase, errno);
}

fw::Result<void> remove_folder_tree(const fs::path& dir, std::string_view phrase) {
    // std::filesystem::remove_all looks at each entry's own type, so links go, targets stay.
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (ec) return failed(phrase, ec.value());
    return {};
}

namespace {

// Archives stay inside the data folder: a link in place of "spaces" or of a space's folder
// would carry the copies to wherever it points, so it is refused, never followed.
fw::Result<void> create_archive_folder(const fs::path& dir) {
    constexpr std::string_view kPhrase = "创建封存目录失败";
    if (auto made = create_private_dirs(dir, kPhrase); !made) return made;
    // create_private_dirs accepts a link that leads to a folder; path_kind looks at the path
    // itself and reports kLink, which is refused here.
    auto kind = path_kind(dir, kPhrase);
    if (!kind) return std::move(kind).error();
    if (*kind != PathKind::kFolder) return failed(kPhrase, ENOTDIR);
    return {};
}

// Copies each live file that exists into `archive`, in archiving order; stops at the first
// failure with "同步文件 {} 失败: {}".
fw::Result<void> copy_live_files(const fs::path& dir, const fs::path& archive) {
    for (auto file : kArchivedFiles) {
        const std::string phrase = "同步文件 " + std::string(file) + " 失败";
        // A link without a target exists for path_exists but reads as absent, so copy_file_atomic
        // reports a failure and the file is not silently skipped.
        auto exists = path_exists(dir / file, phrase);
        if (!exists) return std::move(exists).error();
        if (!*exists) continue;
        if (auto copied = copy_file_atomic(dir / file, archive / file, phrase); !copied) {
            return copied;
        }
    }
    return {};
}

}  // namespace

std::string current_space_name(const fw::AppHandle& app) {
    auto dir = app.app_data_dir();
    if (!dir) return std::string(kDefaultSpace);
    // The text is not trimmed: "work" with a line end keeps it, fails is_single_folder_name as a
    // control character and leads to a time-stamped archive.
    auto text = read_text_file(*dir / kCurrentSpaceFile, "读取文件失败");
    if (!text || !text->has_value()) return std::string(kDefaultSpace);
    return std::move(**text);
}

fw::Result<std::optional<std::string>> archive_current_space(const fw::AppHandle& app) {
    // Held until return so that other holders cannot change the live files between the copies. The
    // mutex is recursive, so a command may already hold it.
    auto folder_lock = lock_data_folder();
    auto dir = get_app_data_dir(app);
    if (!dir) return std::move(dir).error();
    auto sync_phrase = [](std::string_view name) {
        return "同步文件 " + std::string(name) + " 失败";
    };
    bool anything = false;
    // Only these two files make a vault worth archiving; with settings.json alone the result is
    // nullopt and no folder is created.
    for (auto name : {kMasterKeyFile, kPasswordsFile}) {
        auto exists = path_exists(*dir / name, sync_phrase(name));
        if (!exists) return std::move(exists).error();
        anything = anything || *exists;
    }
    if (!anything) return std::optional<std::string>();

    const fs::path spaces = *dir / kSpacesFolder;
    if (auto made = create_archive_folder(spaces); !made) return std::move(made).error();
    const std::string current = current_space_name(app);
    // The name becomes part of a path, so one with separators or ".." must not be used: it could
    // lead out of "spaces".
    if (current != kDefaultSpace && is_single_folder_name(current)) {
        if (auto made = create_archive_folder(spaces / current); !made) {
            return std::move(made).error();
        }
        if (auto copied = copy_live_files(*dir, spaces / current); !copied) {
            return std::move(copied).error();
        }
        return std::optional<std::string>(current);
    }
    // A new archive is filled under a hidden name and appears whole in one rename, so a
    // process that ends half-way leaves no partial vault in the list.
    std::string staging = (spaces / (std::string(kArchiveStagingPrefix) + "XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so staging holds the real path afterwards. Being
    // inside "spaces", the folder can be moved to its final name by a rename.
    if (::mkdtemp(staging.data()) == nullptr) return failed("创建封存目录失败", errno);
    auto copied = copy_live_files(*dir, staging);
    // A failed copy still leaves the archive with what was copied before it.
    const std::string stamp = "archive_" + format_local_stamp(current_time());
    std::string name;
    // The stamp is taken once and only the suffix changes: if the plain stamp and "_2" are taken,
    // the third try uses "_3".
    for (int n = 1;; ++n) {
        name = n == 1 ? stamp : stamp + "_" + std::to_string(n);
        file_step();
        // RENAME_NOREPLACE makes a taken name fail with EEXIST. A plain rename would replace an
        // existing empty folder, and checking beforehand would leave a gap between check and
        // rename.
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, (spaces / name).c_str(),
                        RENAME_NOREPLACE) == 0) {
            break;
        }
        if (errno != EEXIST) {
            // Saved first, because removing the staging folder can change errno.
            const int errnum = errno;
            std::error_code ec;
            fs::remove_all(staging, ec);
            return failed("创建封存目录失败", errnum);
        }
    }
    // Flushes "spaces" so that the new name survives a crash. This is best effort: the archive is
    // already in place, so a failure here is not reported.
    if (const int spaces_fd = ::open(spaces.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        spaces_fd >= 0) {
        ::fsync(spaces_fd);
        ::close(spaces_fd);
    }
    // The copy error is reported only now, after the partly filled archive has its final name.
    if (!copied) return std::move(copied).error();
    return std::optional<std::string>(name);
}

}  // namespace korvane
