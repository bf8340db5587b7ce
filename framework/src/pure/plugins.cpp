/*
 * Carries page messages to the app's command handler or to the dialog, fs and shell plugins, and
 * sends the outcome back over the reply channel. receive_message parses on a pool worker, then
 * route_message gives names starting with "plugin:" to PluginHost::handle and the rest to the
 * app's handler. Dialogs and URL opening are posted through the UI executor, file work goes to the
 * app's pool. The allow-list ties the plugins together: a dialog pick adds a path to it, and an fs
 * call must pass it before a file is opened.
 */
#include "korvane/fw/plugins.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "korvane/fw/acl.h"
#include "korvane/fw/args.h"
#include "korvane/fw/atomic_file.h"
#include "korvane/fw/base64.h"
#include "text.h"

namespace korvane::fw {

namespace {

std::string os_text(int err) { return std::strerror(err); }

// Reads no more than the size fstat reported: a file that grows meanwhile is cut there, and one
// that shrinks gives fewer bytes.
Result<std::string> read_whole(const std::string& path) {
    // Not blocking at open: a pipe with no writer would hold a worker for good. Only a regular
    // file is read, so the flag never matters to the reads below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Error("failed to read " + path + ": " + os_text(errno));
    // Closes the descriptor on each return below. The error text is built before this destructor
    // runs, so close() cannot disturb the errno it reports.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Error("failed to read " + path + ": " + os_text(errno));
    // A read-only open() succeeds on a folder, so folders are turned away here, with the system's
    // own text for EISDIR.
    if (S_ISDIR(st.st_mode)) return Error("failed to read " + path + ": " + os_text(EISDIR));
    if (!S_ISREG(st.st_mode)) return Error("failed to read " + path + ": not a regular file");
    // Tested before the buffer is allocated, so a huge file costs no memory. A file of exactly
    // kMaxPageFileBytes still passes.
    if (static_cast<std::uint64_t>(st.st_size) > kMaxPageFileBytes) {
        return Error("file too large: " + path);
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    // read() may hand back less than was asked for, so it is repeated until the buffer is full. A
    // call broken off by a signal is tried again, and 0 means the file ended early.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error("failed to read " + path + ": " + os_text(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Drops the zero bytes left at the tail when the file ended early.
    bytes.resize(done);
    return bytes;
}

// The real path of the open folder `dir_fd`, or "" when it cannot be told.
std::string folder_real_path(int dir_fd) {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(dir_fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    // readlink() adds no terminator and does not report a cut: a count equal to the buffer size
    // may be a shortened path, so it is treated as unknown.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return {};
    return std::string(target, static_cast<std::size_t>(n));
}

// Replaces the user's file whole. The target is never followed: a link there, or anything but
// a regular file, is refused, and the folder actually opened must lie outside the program's
// own folders, so no pick reaches a data file however the path was bent after the check. A
// new file holds exported secrets, so it is created private; an existing one keeps its mode.
Result<void> write_whole(const std::string& path, std::string_view bytes,
                         const std::vector<std::filesystem::path>& protected_dirs) {
    const auto failed = [&path](int err) {
        return Error("failed to write " + path + ": " + os_text(err));
    };
    const std::filesystem::path target(path);
    const std::string name = target.filename().string();
    // A path ending in a slash has an empty file name ("/a/b/" gives ""), and "." and ".." name
    // folders, so none of them can be a target file.
    if (name.empty() || name == "." || name == "..") return failed(EISDIR);
    // The steps below work from this descriptor rather than the path text, so a link in the parent
    // path that is changed later does not alter which folder is used.
    const int dir_fd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return failed(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{dir_fd};
    const std::string folder = folder_real_path(dir_fd);
    // An unknown real path is refused like a protected one. The test takes the path of the folder
    // that was opened, with its links already resolved, not the one the caller gave.
    if (folder.empty() || is_within_any((std::filesystem::path(folder) / name).string(),
                                        protected_dirs)) {
        return Error(forbidden_path_text(path));
    }
    mode_t mode = 0600;
    struct stat st {};
    // ENOENT is the one failure that lets the write go on, as a new file with mode 0600.
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) return failed(ELOOP);
        if (S_ISDIR(st.st_mode)) return failed(EISDIR);
        if (!S_ISREG(st.st_mode)) return Error("failed to write " + path + ": not a regular file");
        // Keeps the permission, setuid, setgid and sticky bits and leaves out the file type bits.
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return failed(errno);
    }
    // The result holds an error number when the replacement failed, so a filled one is the failure
    // case.
    if (auto error = replace_file_at(dir_fd, name, bytes, mode)) return failed(error.value());
    return {};
}

}  // namespace

// Two operations read: "read_text_file" answers with text and "read_file" with Base64. Any other
// name is handled as a write, where "write_file" takes Base64 in "data" and the rest take plain
// text in "contents". A finished write answers null.
Reply run_fs_operation(const std::string& op, nlohmann::json args, const AllowList& allow,
                       const std::vector<std::filesystem::path>& protected_dirs) {
    const std::string cmd = "plugin:fs|" + op;
    auto path = arg_text(args, cmd, "path");
    if (!path) return std::move(path).error();
    const bool is_read = op == "read_text_file" || op == "read_file";
    if (auto admitted =
            allow.check(*path, is_read ? Access::kRead : Access::kWrite, protected_dirs);
        !admitted) {
        return std::move(admitted).error();
    }
    if (is_read) {
        auto bytes = read_whole(*path);
        if (!bytes) return std::move(bytes).error();
        if (op == "read_file") return nlohmann::json(base64_encode(*bytes));
        // A JSON string has to be UTF-8, and the library's dump() throws on other bytes by
        // default, so they are refused before they get into a reply.
        if (!detail::is_utf8(*bytes)) return Error("invalid UTF-8 in " + *path);
        return nlohmann::json(std::move(*bytes));
    }
    std::string bytes;
    if (op == "write_file") {
        auto data = arg_text(args, cmd, "data");
        if (!data) return std::move(data).error();
        // Base64 is 4/3 of the bytes; a text far past the cap is refused before decoding.
        if (data->size() / 4 * 3 > kMaxPageFileBytes + 3) return Error("file too large: " + *path);
        auto decoded = base64_decode(*data);
        if (!decoded) return invalid_args(cmd, "data", "invalid Base64");
        bytes = std::move(*decoded);
    } else {
        auto contents = arg_text(args, cmd, "contents");
        if (!contents) return std::move(contents).error();
        bytes = std::move(*contents);
    }
    // The exact limit, and the only one for text contents. The Base64 estimate above counts
    // padding as data: 4 bytes encode to 8 characters, which it takes for 6.
    if (bytes.size() > kMaxPageFileBytes) return Error("file too large: " + *path);
    if (auto written = write_whole(*path, bytes, protected_dirs); !written) return std::move(written).error();
    return nlohmann::json(nullptr);
}

// A folder that cannot be told is left out, and an app without a context or paths gives an empty
// list.
std::vector<std::filesystem::path> protected_folders(const AppHandle& app) {
    std::vector<std::filesystem::path> dirs;
    if (const auto& ctx = app.context(); ctx && ctx->paths) {
        for (auto dir :
             {ctx->paths->data_dir(), ctx->paths->config_dir(), ctx->paths->cache_dir()}) {
            if (dir) dirs.push_back(std::move(*dir));
        }
    }
    return dirs;
}

// The provider is wrapped in one shared queue, so a closure waiting on the UI side keeps that
// queue alive by itself.
PluginHost::PluginHost(std::shared_ptr<DialogProvider> dialogs,
                       std::shared_ptr<UrlLauncher> launcher, UiExecutor ui,
                       std::vector<Plugin> enabled)
    : launcher_(std::move(launcher)),
      ui_(std::move(ui)),
      enabled_(std::move(enabled)),
      dialogs_(std::make_shared<DialogQueue>(std::move(dialogs))) {}

// Needed at the start of each page load. A dialog that is still open keeps the generation it read
// earlier, which is how its late pick is told from a current one.
void PluginHost::begin_page_load() { allow_->begin_page_load(); }

// A call must be admitted for its window and name, and its plugin must be enabled. Both refusals
// use the same text, so the page cannot tell which test failed.
void PluginHost::handle(Call call) {
    if (!acl_admits(call.window, call.name)) {
        call.reply.send(Error(acl_refusal(call.name)));
        return;
    }
    const std::string_view name = call.name;
    // Splits "plugin:fs|read_file" into the plugin "fs" and the op "read_file".
    const std::string_view rest = name.substr(name.find(':') + 1);
    const std::string_view plugin = rest.substr(0, rest.find('|'));
    // An owned copy, because the views above point into call.name and the call is moved away
    // below.
    const std::string op(rest.substr(rest.find('|') + 1));
    // Whatever is neither dialog nor fs counts as shell, and further down any dialog op but open
    // and save counts as a message. This relies on acl_admits to keep unknown names out.
    const Plugin owner = plugin == "dialog" ? Plugin::kDialog
                         : plugin == "fs"   ? Plugin::kFs
                                            : Plugin::kShell;
    if (std::find(enabled_.begin(), enabled_.end(), owner) == enabled_.end()) {
        call.reply.send(Error(acl_refusal(call.name)));
        return;
    }
    if (plugin == "dialog") {
        handle_dialog(op == "open"   ? DialogKind::kOpen
                      : op == "save" ? DialogKind::kSave
                                     : DialogKind::kMessage,
                      std::move(call));
    } else if (plugin == "fs") {
        handle_fs(op, std::move(call));
    } else {
        handle_shell(std::move(call));
    }
}

void PluginHost::handle_dialog(DialogKind kind, Call call) {
    auto request = read_dialog_request(kind, std::move(call.args));
    if (!request) {
        call.reply.send(std::move(request).error());
        return;
    }
    // The pick counts only for the page load that asked for it.
    const std::uint64_t generation = allow_->generation();
    // The filters are flattened into one list before the request is moved away: {png, jpg} and
    // {txt} become png, jpg, txt. Only a save pick uses it.
    std::vector<std::string> extensions;
    for (const auto& f : request->filters) {
        extensions.insert(extensions.end(), f.extensions.begin(), f.extensions.end());
    }
    // The pick is recorded before the reply is sent, so a page that uses the path at once finds it
    // listed. Holding the reply by shared pointer keeps the closure copyable, which a
    // std::function target must be.
    auto done = [allow = allow_, generation, kind, extensions = std::move(extensions),
                 reply =
                     std::make_shared<ReplyChannel>(std::move(call.reply))](nlohmann::json answer) {
        // Only a plain string counts as a pick. Null, a boolean or an array leaves the allow-list
        // as it was.
        if (answer.is_string()) {
            if (kind == DialogKind::kOpen) allow->add_opened(generation, answer.get<std::string>());
            if (kind == DialogKind::kSave) {
                allow->add_saved(generation, answer.get<std::string>(), extensions);
            }
        }
        reply->send(std::move(answer));
    };
    ui_([dialogs = dialogs_, request = std::move(*request), done = std::move(done)]() mutable {
        dialogs->enqueue(std::move(request), std::move(done));
    });
}

// The result of run_fs_operation becomes the reply. The task shares ownership of the allow-list
// and holds no pointer to the host.
void PluginHost::handle_fs(std::string op, Call call) {
    auto dirs = protected_folders(call.app);
    call.app.pool().spawn_reply(std::move(call.reply),
                                [op = std::move(op), args = std::move(call.args), allow = allow_,
                                 dirs = std::move(dirs)]() mutable {
                                    return run_fs_operation(op, std::move(args), *allow, dirs);
                                });
}

// The URL is checked before anything is posted to the UI. The launcher reports through a callback,
// where an empty error means success and answers null.
void PluginHost::handle_shell(Call call) {
    auto url = arg_text(call.args, call.name, "url");
    if (!url) {
        call.reply.send(std::move(url).error());
        return;
    }
    if (!shell_url_allowed(*url)) {
        call.reply.send(Error(shell_refusal(*url)));
        return;
    }
    ui_([launcher = launcher_, url = std::move(*url),
         reply = std::make_shared<ReplyChannel>(std::move(call.reply))]() {
        launcher->open(url, [url, reply](std::string error) {
            if (error.empty()) {
                reply->send(nlohmann::json(nullptr));
            } else {
                reply->send(Error("failed to open " + url + ": " + error));
            }
        });
    });
}

void route_message(IpcMessage message, ReplyChannel reply, const AppHandle& app,
                   PluginHost& plugins, const InvokeHandler& handler) {
    // The window is not read from the message: each call is given kMainWindow, and that is the
    // window acl_admits is asked about.
    Call call{std::move(message.cmd), std::move(message.args), std::move(reply),
              std::string(kMainWindow), app};
    if (call.name.starts_with("plugin:")) {
        plugins.handle(std::move(call));
        return;
    }
    // The handler gets the call by reference and returns false for a name it does not know. It
    // must then leave the reply unused, because the error goes out through it. An empty handler
    // knows no commands.
    if (!handler || !handler(call)) call.reply.send(Error(command_not_found_text(call.name)));
}

void receive_message(MessageBytes message, ReplyChannel reply, const AppHandle& app,
                     PluginHost& plugins, const InvokeHandler& handler) {
    if (message.text.size() > kMaxIpcMessageBytes) {
        // The parser refuses on the size alone, before it reads a byte.
        reply.send(parse_ipc_message(message.text).error());
        return;
    }
    // The plugin host and the handler are captured by reference, so both must outlive each task
    // queued here. The app handle is copied.
    app.pool().spawn([message = std::move(message), reply = std::move(reply), app, &plugins,
                      &handler]() mutable {
        auto parsed = parse_ipc_message(message.text);
        // Releases the raw text before the command runs, so a large message is not held twice.
        // Nothing in the parsed message may still point into it.
        message = {};
        if (!parsed) {
            reply.send(std::move(parsed).error());
            return;
        }
        route_message(std::move(*parsed), std::move(reply), app, plugins, handler);
    });
}

}  // namespace korvane::fw
