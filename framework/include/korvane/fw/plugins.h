#pragma once
// The page's plug-in operations ("plugin:{key}|{operation}") behind the permission check:
// dialogs, whole-file access to picked paths, and checked link opening. Shared by the window
// and the test bridge, which differ only in their dialog provider, launcher and UI executor.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/fw/allow_list.h"
#include "korvane/fw/app.h"
#include "korvane/fw/call.h"
#include "korvane/fw/dialog.h"
#include "korvane/fw/ipc.h"
#include "korvane/fw/shell.h"
#include "korvane/fw/worker_pool.h"

namespace korvane::fw {

// The plug-ins an application registers, in registration order.
enum class Plugin { kOs, kFs, kDialog, kShell, kWindowState };

// Largest file the page may read or write, in bytes.
inline constexpr std::uint64_t kMaxPageFileBytes = std::uint64_t{256} << 20;

// Runs a task where the dialog provider and launcher must be called (the GTK main thread in
// the program; the calling thread in the test bridge).
using UiExecutor = std::function<void(Task)>;

// Whole-file operations for the page; each checks `allow` first. Run on a worker thread.
//   read_text_file {path} -> string; read_file {path} -> Base64; write_file {path, data}
//   (Base64) -> null; write_text_file {path, contents} -> null.
// Fail with "forbidden path: {path}", "file too large: {path}", "invalid UTF-8 in {path}",
// "failed to read {path}: {os text}", "failed to write {path}: {os text}", the argument
// readers' texts, and "invalid args `data` for command `plugin:fs|write_file`: invalid Base64".
[[nodiscard]] Reply run_fs_operation(const std::string& op, nlohmann::json args,
                                     const AllowList& allow,
                                     const std::vector<std::filesystem::path>& protected_dirs);

class PluginHost {
  public:
    // Operations of plug-ins missing from `enabled` are refused like those outside the grant.
    PluginHost(std::shared_ptr<DialogProvider> dialogs, std::shared_ptr<UrlLauncher> launcher,
               UiExecutor ui,
               std::vector<Plugin> enabled = {Plugin::kOs, Plugin::kFs, Plugin::kDialog,
                                              Plugin::kShell, Plugin::kWindowState});

    // A new page load: picks of earlier loads are forgotten.
    void begin_page_load();
    // The generation of the current page load (see AllowList).
    [[nodiscard]] std::uint64_t generation() const { return allow_->generation(); }
    // The one-at-a-time dialog line, shared with the window's own questions (downloads,
    // camera and screen permission).
    [[nodiscard]] const std::shared_ptr<DialogQueue>& dialog_queue() const { return dialogs_; }

    // Handles a call whose name starts with "plugin:". Refuses it with "Command {} not
    // allowed by ACL" unless the window and operation are admitted; otherwise runs it and
    // replies through the call's channel (dialogs and shell on the UI executor, files on the
    // worker pool). Any thread.
    void handle(Call call);

  private:
    void handle_dialog(DialogKind kind, Call call);
    void handle_fs(std::string op, Call call);
    void handle_shell(Call call);

    std::shared_ptr<UrlLauncher> launcher_;
    UiExecutor ui_;
    std::vector<Plugin> enabled_;
    std::shared_ptr<DialogQueue> dialogs_;
    std::shared_ptr<AllowList> allow_ = std::make_shared<AllowList>();
};

// The folders the page's file access never reaches: the data, configuration and cache
// folders of `app`, as far as they resolve.
[[nodiscard]] std::vector<std::filesystem::path> protected_folders(const AppHandle& app);

// Routes one parsed page message: "plugin:..." names to `plugins`, everything else to
// `handler` with window "main" and `app`; a name the handler does not take is answered
// "Command {} not found". Any thread.
void route_message(IpcMessage message, ReplyChannel reply, const AppHandle& app,
                   PluginHost& plugins, const InvokeHandler& handler);

// The bytes of one page message and whatever keeps them alive (the web view's own buffer, for
// instance), so that they reach a worker without being copied.
struct MessageBytes {
    std::string_view text;
    std::shared_ptr<const void> owner;
};

// The receiving thread's whole share of a page message: a text over kMaxIpcMessageBytes is
// answered at once without being read; any other is handed to a worker of `app`'s pool, which
// parses it (parse_ipc_message, answering its failures) and routes it (route_message). So a
// large message never holds up the window's main thread. `plugins` and `handler` must outlive
// the pool's tasks.
void receive_message(MessageBytes message, ReplyChannel reply, const AppHandle& app,
                     PluginHost& plugins, const InvokeHandler& handler);

}  // namespace korvane::fw
