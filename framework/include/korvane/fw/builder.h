#pragma once
// The application builder: the program names its plug-ins, managed state, set-up hook and
// invoke handler, then runs one window with one web view showing the embedded page.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/assets.h"
#include "korvane/fw/call.h"
#include "korvane/fw/dialog.h"
#include "korvane/fw/plugins.h"
#include "korvane/fw/result.h"
#include "korvane/fw/shell.h"

typedef struct _WebKitWebView WebKitWebView;

namespace korvane::fw {

struct WindowConfig {
    std::string label = "main";
    std::string title;
    int width = 1200;  // inner size at first start
    int height = 800;
    int min_width = 800;
    int min_height = 600;
    // What the web view shows before the page has drawn anything (a CSS colour such as
    // "#1d4ed8"); empty keeps WebKit's default white.
    std::string background;
};

// The built-in configuration: fixed at build time, read only by the framework.
struct AppConfig {
    std::string identifier;
    std::string product_name;
    std::string version;
    std::string description;
    std::string short_name;
    WindowConfig window;
};

// Everything the window needs that the program built before the main loop starts. The asset
// source and the icon bytes must outlive the run (they are static data).
struct GeneratedContext {
    AppConfig config;
    const AssetSource* assets = nullptr;
    std::span<const unsigned char> icon_rgba;  // 32 x 32 RGBA, 4,096 bytes; empty = no icon
};

// Builds the generated context on a thread with an 8 MiB stack named "korvane-context" and
// returns it. On failure it writes one line to standard error and exits with code 101:
// "unable to create thread with 8MiB stack", or
// "korvane: the generated context failed during creation: {}" when `make` throws.
[[nodiscard]] GeneratedContext build_context_on_thread(std::function<GeneratedContext()> make);

class Builder {
public:
    Builder();

    // Registers a plug-in; call in the order OS facts, file access, dialogs, shell, window
    // state. Only registered plug-ins are reachable.
    Builder& plugin(Plugin plugin);

    // Registers the one managed state of type T.
    template <class T>
    Builder& manage(std::shared_ptr<T> state) {
        context_->states.manage<T>(std::move(state));
        return *this;
    }

    // Runs once on the main thread after the window and web view exist and the start page
    // was requested, before any page call is served. It may block.
    Builder& setup(std::function<void(const AppHandle&)> hook);

    // Takes every page call that is not a plug-in operation.
    Builder& invoke_handler(InvokeHandler handler);

    // Seams for tests; the defaults are the XDG folders, GTK dialogs and the GIO launcher.
    Builder& paths(std::shared_ptr<const PathResolver> paths);
    Builder& dialogs(std::shared_ptr<DialogProvider> dialogs);
    Builder& launcher(std::shared_ptr<UrlLauncher> launcher);
    // Called on the main thread right after the set-up hook, with the window's web view.
    Builder& on_started(std::function<void(WebKitWebView*)> started);
    // For test programs only, never the shipped one: lets WebKit's WebDriver drive the
    // window. The web context allows automation and hands every automation session the
    // window's own web view.
    Builder& allow_automation();
    // For test programs only: WebKit's mock camera and screen stand in for the real devices.
    // Without automation their permission requests reach the window's own question.
    Builder& mock_capture_devices();

    // Opens the window from `context` and runs the main loop on the calling (main) thread.
    // Closing the window saves its state and ends the process with code 0; run() returns
    // only when start-up fails, with the reason (for example "cannot open display").
    [[nodiscard]] Error run(GeneratedContext context);

    // The handle the set-up hook and every call receive.
    [[nodiscard]] AppHandle handle() const { return AppHandle(context_); }

private:
    friend class Window;
    std::shared_ptr<AppContext> context_;
    std::vector<Plugin> plugins_;
    std::function<void(const AppHandle&)> setup_;
    InvokeHandler handler_;
    std::shared_ptr<DialogProvider> dialogs_;
    std::shared_ptr<UrlLauncher> launcher_;
    std::function<void(WebKitWebView*)> started_;
    bool automation_ = false;
    bool mock_capture_ = false;
};

// The user's language tag from GLib's language list (see locale.h).
[[nodiscard]] std::string system_locale();
// The web view's preferred languages from the same list.
[[nodiscard]] std::vector<std::string> system_preferred_languages();

}  // namespace korvane::fw
