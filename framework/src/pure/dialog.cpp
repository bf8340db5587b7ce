/*
 * Turns a dialog command's JSON arguments into a checked DialogRequest and shows requests one at a
 * time. DialogQueue keeps the request on display at the front of its list and starts the next once
 * that answer has been delivered. ScriptedDialogs is a provider that answers from JSON values
 * queued per dialog kind and records requests with their answers. Both classes release their mutex
 * before calling out, because a callback may run at once and re-enter the same object.
 */
#include "korvane/fw/dialog.h"

#include "korvane/fw/args.h"

namespace korvane::fw {

namespace {

// Accepts 1 to 16 ASCII letters, digits, dots, underscores or hyphens, without a leading or double
// dot: "tar.gz" passes, while ".txt", "a..b" and "*" fail.
bool valid_extension(std::string_view ext) {
    if (ext.empty() || ext.size() > 16 || ext.front() == '.' ||
        ext.find("..") != std::string_view::npos) {
        return false;
    }
    for (char c : ext) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A missing or null list means no filters, but one bad entry rejects the whole request. Bad names
// and extensions are reported against "filters" with a fixed reason, and the inner error is
// dropped.
Result<std::vector<FileFilter>> read_filters(nlohmann::json& args, std::string_view cmd) {
    auto value = detail::take_arg(args, "filters");
    std::vector<FileFilter> filters;
    if (!value || value->is_null()) return filters;
    if (!value->is_array()) {
        return invalid_args(cmd, "filters", invalid_type_reason(*value, "a sequence"));
    }
    for (auto& item : *value) {
        if (!item.is_object()) {
            return invalid_args(cmd, "filters", invalid_type_reason(item, "a file filter"));
        }
        FileFilter filter;
        auto name = arg_text(item, cmd, "name");
        if (!name) return invalid_args(cmd, "filters", "invalid file filter name");
        filter.name = std::move(*name);
        auto exts = arg_text_list(item, cmd, "extensions");
        if (!exts) return invalid_args(cmd, "filters", "invalid file filter extensions");
        for (auto& ext : *exts) {
            if (!valid_extension(ext)) return invalid_args(cmd, "filters", "invalid extension");
        }
        filter.extensions = std::move(*exts);
        filters.push_back(std::move(filter));
    }
    return filters;
}

// Missing and null count as false; other values that are not booleans, such as 0 or "true", are
// errors.
Result<bool> read_flag(nlohmann::json& args, std::string_view cmd, std::string_view key) {
    auto value = detail::take_arg(args, key);
    if (!value || value->is_null()) return false;
    if (!value->is_boolean()) return invalid_args(cmd, key, invalid_type_reason(*value, "a boolean"));
    return value->get<bool>();
}

}  // namespace

const char* dialog_kind_name(DialogKind kind) {
    switch (kind) {
        case DialogKind::kOpen:
            return "open";
        case DialogKind::kSave:
            return "save";
        case DialogKind::kMessage:
            break;
    }
    return "message";
}

Result<DialogRequest> read_dialog_request(DialogKind kind, nlohmann::json args) {
    DialogRequest req;
    req.kind = kind;
    // Copied before the readers below get args by mutable reference, so that the request keeps the
    // arguments as they arrived.
    req.args = args;
    const std::string cmd = std::string("plugin:dialog|") + dialog_kind_name(kind);
    if (kind == DialogKind::kMessage) {
        auto message = arg_text(args, cmd, "message");
        if (!message) return std::move(message).error();
        req.message = std::move(*message);
    }
    auto title = arg_opt_text(args, cmd, "title");
    if (!title) return std::move(title).error();
    req.title = std::move(*title);
    if (kind == DialogKind::kMessage) {
        auto level = arg_opt_text(args, cmd, "kind");
        if (!level) return std::move(level).error();
        if (!level->has_value() || **level == "info") {
            req.message_kind = MessageKind::kInfo;
        } else if (**level == "warning") {
            req.message_kind = MessageKind::kWarning;
        } else if (**level == "error") {
            req.message_kind = MessageKind::kError;
        } else {
            return invalid_args(cmd, "kind", "unknown variant, expected info, warning or error");
        }
        auto buttons = arg_opt_text(args, cmd, "buttons");
        if (!buttons) return std::move(buttons).error();
        if (!buttons->has_value() || **buttons == "ok") {
            req.ok_cancel = false;
        } else if (**buttons == "okCancel") {
            req.ok_cancel = true;
        } else {
            return invalid_args(cmd, "buttons", "unknown variant, expected ok or okCancel");
        }
        return req;
    }
    auto filters = read_filters(args, cmd);
    if (!filters) return std::move(filters).error();
    req.filters = std::move(*filters);
    auto default_path = arg_opt_text(args, cmd, "defaultPath");
    if (!default_path) return std::move(default_path).error();
    req.default_path = std::move(*default_path);
    // An explicit false is accepted, while true is refused instead of ignored, so a caller wanting
    // several files or a folder learns of it. Save requests skip this check.
    if (kind == DialogKind::kOpen) {
        for (const char* key : {"multiple", "directory"}) {
            auto flag = read_flag(args, cmd, key);
            if (!flag) return std::move(flag).error();
            if (*flag) return invalid_args(cmd, key, "unsupported");
        }
    }
    return req;
}

DialogQueue::DialogQueue(std::shared_ptr<DialogProvider> provider)
    : provider_(std::move(provider)) {}

void DialogQueue::enqueue(DialogRequest request, DialogDone done) {
    {
        std::lock_guard lock(mu_);
        pending_.push_back({std::move(request), std::move(done)});
        // busy_ means a chain of dialogs is already running and will reach this entry; only the
        // call that sets it starts a new chain.
        if (busy_) return;
        busy_ = true;
    }
    start_next();
}

void DialogQueue::start_next() {
    DialogRequest request;
    {
        std::lock_guard lock(mu_);
        if (pending_.empty()) {
            busy_ = false;
            return;
        }
        // The entry stays at the front while its dialog is open, and the answer handler pops it.
        // The request is copied because show() runs without the lock.
        request = pending_.front().request;
    }
    // The provider must call this handler exactly once: each call pops one entry, and without a
    // call busy_ stays set and later dialogs wait. The captured pointer requires the queue to
    // outlive the open dialog.
    provider_->show(request, [this](nlohmann::json answer) {
        DialogDone done;
        {
            std::lock_guard lock(mu_);
            done = std::move(pending_.front().done);
            pending_.pop_front();
        }
        // busy_ is still set here, so a dialog enqueued from done() joins the list and
        // start_next() shows it, instead of a second one opening alongside.
        done(std::move(answer));
        start_next();
    });
}

void ScriptedDialogs::show(const DialogRequest& request, DialogDone done) {
    nlohmann::json answer;
    {
        std::lock_guard lock(mu_);
        history_.push_back({{"kind", dialog_kind_name(request.kind)}, {"args", request.args}});
        auto& queue = answers_[request.kind];
        if (queue.empty()) {
            // The history index is kept with the callback so that queue_answer() can fill in this
            // record later.
            waiting_.emplace(history_.size() - 1, std::move(done));
            return;
        }
        answer = std::move(queue.front());
        queue.pop_front();
        history_.back()["answer"] = answer;
    }
    done(std::move(answer));
}

void ScriptedDialogs::queue_answer(DialogKind kind, nlohmann::json answer) {
    DialogDone done;
    {
        std::lock_guard lock(mu_);
        // An answer goes straight to a waiting request of the same kind; otherwise it is stored,
        // so an answer for save does not release a waiting open.
        if (waiting_ && history_[waiting_->first]["kind"] == dialog_kind_name(kind)) {
            history_[waiting_->first]["answer"] = answer;
            done = std::move(waiting_->second);
            waiting_.reset();
        } else {
            answers_[kind].push_back(std::move(answer));
            return;
        }
    }
    done(std::move(answer));
}

nlohmann::json ScriptedDialogs::history() const {
    std::lock_guard lock(mu_);
    return history_;
}

}  // namespace korvane::fw
