/*
 * Collects application settings through chained setters. Path and locale choices go straight into
 * a shared context, while the other setters keep their values in the builder itself. A second call
 * to a setter that holds one value replaces the first, whereas plugins accumulate in call order.
 */
#include "korvane/fw/builder.h"

#include "korvane/fw/data_protection.h"
#include "korvane/fw/worker_pool.h"

namespace korvane::fw {

Builder::Builder() : context_(std::make_shared<AppContext>()) {
    // This default makes calling paths() optional; that setter replaces the pointer outright.
    context_->paths = std::make_shared<XdgPathResolver>();
}

Builder& Builder::plugin(Plugin plugin) {
    plugins_.push_back(plugin);
    // Registering kOs also sets the context's locale source at once; other plugins are only
    // recorded.
    if (plugin == Plugin::kOs) context_->locale = system_locale;
    return *this;
}

Builder& Builder::setup(std::function<void(const AppHandle&)> hook) {
    setup_ = std::move(hook);
    return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

Builder& Builder::paths(std::shared_ptr<const PathResolver> paths) {
    context_->paths = std::move(paths);
    return *this;
}

Builder& Builder::dialogs(std::shared_ptr<DialogProvider> dialogs) {
    dialogs_ = std::move(dialogs);
    return *this;
}

Builder& Builder::launcher(std::shared_ptr<UrlLauncher> launcher) {
    launcher_ = std::move(launcher);
    return *this;
}

Builder& Builder::on_started(std::function<void(WebKitWebView*)> started) {
    started_ = std::move(started);
    return *this;
}

Builder& Builder::allow_automation() {
    automation_ = true;
    return *this;
}

Builder& Builder::mock_capture_devices() {
    mock_capture_ = true;
    return *this;
}

}  // namespace korvane::fw
