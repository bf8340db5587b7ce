#pragma once
// Native dialogs for the page: open, save and message boxes, shown one at a time in request
// order through the DialogProvider seam (GTK in the program, scripted in tests).

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "korvane/fw/result.h"

namespace korvane::fw {

enum class DialogKind { kOpen, kSave, kMessage };
enum class MessageKind { kInfo, kWarning, kError };

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // 1-16 bytes of [A-Za-z0-9._-], no leading ".", no ".."
};

struct DialogRequest {
    DialogKind kind = DialogKind::kMessage;
    nlohmann::json args = nlohmann::json::object();  // as the page sent them
    std::optional<std::string> title;
    // open and save
    std::optional<std::string> default_path;
    std::vector<FileFilter> filters;
    // message
    std::string message;
    MessageKind message_kind = MessageKind::kInfo;
    bool ok_cancel = false;
};

// The answer of a dialog: a path string or null (cancelled) for open and save, true (OK) or
// false for a message box.
using DialogDone = std::function<void(nlohmann::json answer)>;

// Shows one dialog. `done` is called exactly once, possibly before show() returns. The
// program's provider must be called on the main thread.
class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual void show(const DialogRequest& request, DialogDone done) = 0;
};

// Reads the arguments of "plugin:dialog|open" (filters, defaultPath, title, multiple,
// directory), "plugin:dialog|save" (filters, defaultPath, title) or "plugin:dialog|message"
// (message, title, kind, buttons). Fails with the argument readers' texts; `multiple` or
// `directory` true fails with "invalid args `multiple` for command `plugin:dialog|open`:
// unsupported".
[[nodiscard]] Result<DialogRequest> read_dialog_request(DialogKind kind, nlohmann::json args);

// Shows dialogs one at a time: a request waits until every earlier one was answered.
// Thread-safe; the provider is never called while a lock is held.
class DialogQueue {
public:
    explicit DialogQueue(std::shared_ptr<DialogProvider> provider);
    void enqueue(DialogRequest request, DialogDone done);

private:
    void start_next();

    struct Pending {
        DialogRequest request;
        DialogDone done;
    };
    std::shared_ptr<DialogProvider> provider_;
    std::mutex mu_;
    std::deque<Pending> pending_;  // guarded by mu_; the front one is showing when busy_
    bool busy_ = false;            // guarded by mu_
};

// Test provider: answers each dialog with the first queued answer of its kind, waiting until
// one is queued, and records every request. Thread-safe.
class ScriptedDialogs final : public DialogProvider {
public:
    void show(const DialogRequest& request, DialogDone done) override;
    // Queues `answer` for the next dialog of `kind`.
    void queue_answer(DialogKind kind, nlohmann::json answer);
    // Every request so far, in order: {"kind","args","answer"}, "answer" absent while waiting.
    [[nodiscard]] nlohmann::json history() const;

private:
    mutable std::mutex mu_;
    std::map<DialogKind, std::deque<nlohmann::json>> answers_;  // guarded by mu_
    nlohmann::json history_ = nlohmann::json::array();           // guarded by mu_
    std::optional<std::pair<std::size_t, DialogDone>> waiting_;  // guarded by mu_
};

// "open", "save" or "message".
[[nodiscard]] const char* dialog_kind_name(DialogKind kind);

}  // namespace korvane::fw
