// The one window: GTK 3 toplevel with one WebKitGTK web view, the private scheme serving the
// asset table, the script-message bridge, the policies and the window state.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <glib-unix.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gtk_util.h"
#include "korvane/fw/acl.h"
#include "korvane/fw/atomic_file.h"
#include "korvane/fw/builder.h"
#include "korvane/fw/csp.h"
#include "korvane/fw/data_protection.h"
#include "korvane/fw/folder_lock.h"
#include "korvane/fw/ipc.h"
#include "korvane/fw/policy.h"
#include "korvane/fw/window_state.h"
#include "korvane/fw/worker_pool.h"

namespace korvane::fw {

namespace {

// bridge.js, dialog.js and shell.js, in that order (generated from framework/page/).
constexpr const char kPageScripts[] =
#include "page_scripts.inc"
    ;

// on_scheme_request compares an asset's size with this inclusively: a body of exactly 262144 bytes
// is still resolved on the main thread, one of 262145 goes to the worker pool.
constexpr std::size_t kInlineAssetLimit = 256 * 1024;
// In microseconds, 10 * 1000000, because it is compared with a difference of two
// g_get_monotonic_time() values.
constexpr gint64 kCrashWindowUs = 10 * G_USEC_PER_SEC;
// The window maps once its page has committed, so that its first picture is the page's
// own; a page that takes longer keeps it hidden no longer than this.
constexpr guint kShowWindowLatestMs = 1500;

// The task moves to the heap so that it outlives this call, and the destroy callback deletes it
// after its run. When the caller already runs on the thread that owns the default main context,
// GLib runs the task at once, before this function returns; from a worker it is queued for the
// main loop. Callers must be ready for both.
void run_on_main(Task task) {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Task*>(data))();
            // One run per task: a TRUE here would make GLib run the same task again, with its
            // captured values already moved out.
            return G_SOURCE_REMOVE;
        },
        new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

GQuark scheme_error_quark() { return g_quark_from_static_string("korvane-scheme-error"); }

// The text can hold a path, host or method taken from the request, so it goes through "%s"; a
// percent sign in it would otherwise be read as a format directive.
void finish_error(WebKitURISchemeRequest* request, const std::string& text) {
    GError* error = g_error_new(scheme_error_quark(), 1, "%s", text.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Ends the request exactly once, with an error when the asset is empty and with a 200 response
// otherwise. Both routes of on_scheme_request come here, and both do so on the main thread. The
// asset is taken by value because its bytes are moved out below.
void finish_asset(WebKitURISchemeRequest* request, std::optional<ResolvedAsset> asset,
                  const std::string& path) {
    if (!asset) {
        finish_error(request, "asset not found: " + path);
        return;
    }
    // The body is not copied for the response: the GBytes points into this heap string, and its
    // free function deletes the string when the last reference goes. The string must not be
    // changed or deleted by hand after this.
    auto* body = new std::string(std::move(asset->bytes));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); },
                                               body);
    const gsize size = g_bytes_get_size(bytes);
    detail::GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    // The stream holds its own reference to the bytes, so the body stays alive for as long as
    // WebKit reads from the stream. Dropping ours here leaves the stream as the owner.
    g_bytes_unref(bytes);
    detail::GPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), asset->media_type.c_str());
    // The type must also be a real header, or fetch() cannot read it and WebAssembly
    // streaming refuses the module; the policy goes on every response, workers included.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset->media_type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(kCsp).c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Compared by on_context_menu with each item's stock action. Actions not listed, such as copy and
// paste, stay in the menu; the inspector entry stays in debug builds alone.
constexpr WebKitContextMenuAction kRemovedMenuItems[] = {
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
    WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
    WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
#ifndef KORVANE_DEBUG_BUILD
    WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
#endif
};

}  // namespace

// Lives until the process ends (closing the window calls _exit), so GTK callbacks may keep
// a plain pointer to it.
class Window {
public:
    // Moves the callbacks out of the builder, so a builder can supply one window and no more.
    // Plug-in list, flags and the shared context are copied.
    Window(Builder& b, GeneratedContext generated)
        : context_(b.context_),
          plugin_list_(b.plugins_),
          setup_(std::move(b.setup_)),
          handler_(std::move(b.handler_)),
          started_(std::move(b.started_)),
          automation_(b.automation_),
          mock_capture_(b.mock_capture_),
          generated_(std::move(generated)) {
        // The dialogs get the addresses of window_ and page_language_, not their values: at this
        // point there is no GTK window and no language. They see later changes through these
        // pointers, which hold because the Window is never moved or destroyed.
        auto dialogs = b.dialogs_ ? b.dialogs_ : detail::make_gtk_dialogs(&window_, &page_language_);
        auto launcher = b.launcher_ ? b.launcher_ : detail::make_gio_launcher();
        plugins_ = std::make_unique<PluginHost>(std::move(dialogs), std::move(launcher),
                                                run_on_main, plugin_list_);
    }

    // The order matters. The folder lock comes first, before WebKit creates its own folders under
    // the data folder. The pool and key protection are filled in only when the context has none.
    // The view must exist before the window that contains it, and both before the load starts.
    // Every return carries an Error, as a normal end leaves through _exit in on_delete.
    Error start() {
        if (auto refused = hold_data_folder()) return std::move(*refused);
        if (!context_->pool) context_->pool = std::make_shared<WorkerPool>();
        if (!context_->data_protection) {
            context_->data_protection = std::make_shared<KeyFileDataProtection>(context_->paths);
        }
        if (generated_.assets == nullptr) return Error("no asset table");
        create_web_view();
        create_window();
        webkit_web_view_load_uri(view_, std::string(kStartUrl).c_str());
        // The descriptor stays at -1 when no data folder was found, and then there is nothing to
        // watch.
        if (show_requests_ >= 0) {
            g_unix_fd_add(show_requests_, G_IO_IN, on_show_request, this);
        }
        if (setup_) setup_(AppHandle(context_));
        if (started_) started_(view_);
        gtk_main();
        return Error("the main loop ended");
    }

private:
    // One process per data folder. The lock is held until the process ends; a second copy
    // started on the same folder hands over to this window and ends without opening its own.
    std::optional<Error> hold_data_folder() {
        // There are four outcomes: no data folder, so the program runs without a lock; lock taken,
        // so this process listens for show requests; folder in use and the holder answered, so
        // this process exits with status 0; anything else, so the lock's error goes back and
        // start() ends with it.
        auto dir = data_dir();
        if (!dir) return std::nullopt;  // the commands report a folder that cannot be found
        auto lock = FolderLock::acquire(*dir);
        if (lock) {
            folder_lock_.emplace(std::move(*lock));
            show_requests_ = listen_for_show_requests(*dir);
            return std::nullopt;
        }
        // Only the "in use" error leads to a request to the other process, which has five seconds
        // to respond. If it does not, the error is returned and no second window opens on the same
        // folder.
        if (lock.error().text() == kFolderInUse &&
            ask_holder_to_show(*dir, std::chrono::seconds(5))) {
            std::exit(0);
        }
        return std::move(lock).error();
    }

    // Several requests waiting at one wake-up raise the window once, since only a count above zero
    // matters. G_SOURCE_CONTINUE keeps the watch for later requests.
    static gboolean on_show_request(gint fd, GIOCondition, gpointer data) {
        auto* self = static_cast<Window*>(data);
        if (take_show_requests(fd) > 0) gtk_window_present(self->window_);
        return G_SOURCE_CONTINUE;
    }

    bool has(Plugin p) const {
        return std::find(plugin_list_.begin(), plugin_list_.end(), p) != plugin_list_.end();
    }

    // Drops the reason for a failure. The callers treat an empty result as "nothing to lock,
    // restore or save" and carry on.
    std::optional<std::filesystem::path> data_dir() const {
        auto dir = context_->paths->data_dir();
        if (!dir) return std::nullopt;
        return *dir;
    }


    // Returns a reference the caller must release. Both folders are needed for lasting storage; if
    // either cannot be found, the ephemeral manager keeps cookies, local storage and the like in
    // memory, and they are gone when the process ends. Mode 0700 keeps folders created here
    // private to the user.
    WebKitWebsiteDataManager* data_manager() const {
        auto data = context_->paths->data_dir();
        auto cache = context_->paths->cache_dir();
        if (!data || !cache) return webkit_website_data_manager_new_ephemeral();
        const std::string data_dir = (*data / "webview").string();
        const std::string cache_dir = (*cache / "webview").string();
        g_mkdir_with_parents(data_dir.c_str(), 0700);
        g_mkdir_with_parents(cache_dir.c_str(), 0700);
        return webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                               "base-cache-directory", cache_dir.c_str(), nullptr);
    }

    // Everything that belongs to the web context and the content manager is set up before the view
    // is constructed, since the view receives both at construction. Must run before create_window,
    // which uses view_ and background_css_.
    void create_web_view() {
        detail::GPtr<WebKitWebsiteDataManager> manager(data_manager());
        web_context_ = webkit_web_context_new_with_website_data_manager(manager.get());
        webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

        const std::vector<std::string> languages = system_preferred_languages();
        // These pointers borrow from `languages`, which therefore has to stay unchanged until the
        // call below has used them. WebKit reads up to the closing null, so with no languages the
        // list is that null alone.
        std::vector<const char*> list;
        for (const auto& l : languages) list.push_back(l.c_str());
        list.push_back(nullptr);
        // Until the page names its language, the window's own texts follow the system's.
        if (!languages.empty()) page_language_ = languages.front();
        webkit_web_context_set_preferred_languages(web_context_, list.data());

        // Registered before start() loads the first URL, which uses this scheme. There is no
        // destroy callback for `this`, because the Window lives as long as the process.
        webkit_web_context_register_uri_scheme(web_context_, "korvane", on_scheme_request, this,
                                               nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
        // Marks the scheme as a secure one, so that its pages count as a secure context, which
        // browser features such as camera capture require. The second mark lets requests to the
        // scheme take part in CORS.
        webkit_security_manager_register_uri_scheme_as_secure(security, "korvane");
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "korvane");
        g_signal_connect(web_context_, "download-started", G_CALLBACK(on_download_started), this);
        if (automation_) {
            webkit_web_context_set_automation_allowed(web_context_, TRUE);
            g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started),
                             this);
        }

        WebKitUserContentManager* ucm = webkit_user_content_manager_new();
        // The handler is connected before it is registered, so no message can slip past it.
        g_signal_connect(ucm, "script-message-with-reply-received::korvane",
                         G_CALLBACK(on_script_message), this);
        // The null world name puts the handler in the page's default script world, the same one
        // the injected scripts run in, so they can reach it.
        webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "korvane",
                                                                               nullptr);
        // The page names its interface language here, so the window's own questions and
        // notices speak it too. No reply, and nothing but a language code is kept.
        g_signal_connect(ucm, "script-message-received::korvaneLanguage",
                         G_CALLBACK(on_language_message), this);
        webkit_user_content_manager_register_script_message_handler(ucm, "korvaneLanguage");
        // The scripts are injected when the top frame shows an address matching this pattern, and
        // in no child frame. Injection at document start puts them ahead of the page's own
        // scripts, which can therefore rely on the bridge being there. The list ends with a null.
        static const char* const kOurPage[] = {"korvane://localhost/*", nullptr};
        WebKitUserScript* script = webkit_user_script_new(
            kPageScripts, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kOurPage, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);

        // The policy given here applies to the view as a whole, besides the header that
        // finish_asset puts on each response. The temporary string lives until g_object_new
        // returns. The view takes its own reference to the content manager, so ours is released
        // right after.
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                             "user-content-manager", ucm,
                                             "default-content-security-policy",
                                             std::string(kCsp).c_str(),
                                             "is-controlled-by-automation", automation_, nullptr));
        g_object_unref(ucm);

        WebKitSettings* settings = webkit_web_view_get_settings(view_);
        webkit_settings_set_enable_javascript(settings, TRUE);
        webkit_settings_set_enable_media_stream(settings, TRUE);
        webkit_settings_set_enable_webgl(settings, TRUE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
        webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
        if (mock_capture_) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
        // Pages are painted without GL compositing: where GL is a software renderer (no GPU,
        // a remote or virtual display) compositing each frame took seconds at start-up and
        // kept the processor busy while idle. WebGL canvases still work.
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
#ifdef KORVANE_DEBUG_BUILD
        webkit_settings_set_enable_developer_extras(settings, TRUE);
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif

        GdkRGBA background;
        // An empty or unparsable colour leaves the default background. The configured text reaches
        // the CSS rule only after GDK has accepted it as a colour, so the rule is built from
        // nothing else.
        if (!generated_.config.window.background.empty() &&
            gdk_rgba_parse(&background, generated_.config.window.background.c_str())) {
            webkit_web_view_set_background_color(view_, &background);
            // The window draws the same colour until the web process has drawn its first frame.
            detail::GPtr<GtkCssProvider> css(gtk_css_provider_new());
            const std::string rule = "* { background-color: " + generated_.config.window.background + "; }";
            if (gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr)) {
                gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(view_)),
                                               GTK_STYLE_PROVIDER(css.get()),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
                // The extra reference keeps the provider alive after `css` goes out of scope;
                // create_window adds the same provider to the toplevel. The pointer stays null
                // when there is no usable colour.
                background_css_ = GTK_STYLE_PROVIDER(g_object_ref(css.get()));
            }
        }

        // All view signals are connected before start() loads the page, so the first navigation
        // decision and the first commit are seen as well.
        g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
        g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
        g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
        g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                         this);
    }


    // Builds the toplevel around view_ but does not map it: show_window does that, on the page's
    // first commit or when the timer ends.
    void create_window() {
        window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        const WindowConfig& wc = generated_.config.window;
        gtk_window_set_title(window_, wc.title.c_str());
        // The minimum is set on the view, not the window. GTK does not let the user shrink a
        // toplevel below what its child requests, so this bounds the window too.
        gtk_widget_set_size_request(GTK_WIDGET(view_), wc.min_width, wc.min_height);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        if (background_css_ != nullptr) {
            gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                           background_css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        }
        // 32 * 32 pixels at 4 bytes each are 4096 bytes, and a row is 32 * 4 = 128 bytes, the
        // stride passed below. With data of another length no icon is set, since the pixbuf would
        // read past the end or show skewed rows.
        if (generated_.icon_rgba.size() == 32 * 32 * 4) {
            // Static bytes are not copied: the pixbuf reads straight from generated_, which must
            // stay unchanged while the icon is in use.
            GBytes* bytes = g_bytes_new_static(generated_.icon_rgba.data(), generated_.icon_rgba.size());
            detail::GPtr<GdkPixbuf> icon(
                gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 128));
            g_bytes_unref(bytes);
            gtk_window_set_icon(window_, icon.get());
        }

        // The configured size is the starting plan, and the restored one replaces it as a whole
        // when the window-state plug-in is on. Seeding state_ with the chosen size means a save
        // made before the first configure event still writes a usable width and height.
        RestorePlan plan;
        plan.width = wc.width;
        plan.height = wc.height;
        if (has(Plugin::kWindowState)) plan = restore_plan();
        state_.width = plan.width;
        state_.height = plan.height;
        gtk_window_set_default_size(window_, plan.width, plan.height);
        if (plan.position) gtk_window_move(window_, plan.position->first, plan.position->second);

        g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
        g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
        g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);

        // Stored before the timer is started, as show_window reads the maximized and fullscreen
        // flags from it later.
        plan_ = plan;
        show_timer_ = g_timeout_add(kShowWindowLatestMs, [](gpointer data) -> gboolean {
            auto* self = static_cast<Window*>(data);
            // Cleared before show_window runs, so that it does not try to remove the source that
            // is being dispatched. The return value removes that source.
            self->show_timer_ = 0;
            self->show_window();
            return G_SOURCE_REMOVE;
        }, this);
    }

    // Maps the window, once: when the page has committed or when the time-out ends.
    void show_window() {
        // Later calls end here. If the page commits after 400 ms, the window appears and the timer
        // is cancelled; if the timer fires first at 1500 ms, the commit that follows finds shown_
        // set. Reloads commit again and also stop here, so they neither raise the window nor
        // maximize it anew.
        if (shown_) return;
        shown_ = true;
        if (show_timer_ != 0) g_source_remove(show_timer_);
        show_timer_ = 0;
        gtk_widget_show_all(GTK_WIDGET(window_));
        gtk_window_present(window_);
        if (plan_.maximized) gtk_window_maximize(window_);
        if (plan_.fullscreen) gtk_window_fullscreen(window_);
    }

    // Wayland gives clients no global window position, so reading or setting one makes sense on
    // X11 alone. The answer decides both whether on_configure records x and y and what
    // plan_restore is told.
    bool can_position() const { return GDK_IS_X11_DISPLAY(gdk_display_get_default()); }

    // A missing folder or unreadable file leaves `text` empty, and plan_restore still runs and
    // must return a usable plan. It also gets the geometry of the monitors connected now, which
    // may differ from those of the last session.
    RestorePlan restore_plan() const {
        std::optional<std::string> text;
        if (auto dir = data_dir()) {
            gchar* contents = nullptr;
            gsize length = 0;
            const std::string file = (*dir / std::string(kWindowStateFile)).string();
            if (g_file_get_contents(file.c_str(), &contents, &length, nullptr)) {
                text = std::string(contents, length);
                g_free(contents);
            }
        }
        std::vector<Rect> monitors;
        GdkDisplay* display = gdk_display_get_default();
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            GdkRectangle g;
            gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &g);
            monitors.push_back({g.x, g.y, g.width, g.height});
        }
        return plan_restore(text, monitors, can_position());
    }

    void save_window_state() {
        if (!has(Plugin::kWindowState)) return;
        auto dir = data_dir();
        if (!dir) return;
        // A failed save keeps the previous file; it is not worth a message.
        (void)replace_file(*dir / std::string(kWindowStateFile), window_state_text(state_));
    }

    // Moving or resizing produces a stream of events, so each one restarts a one-second wait.
    // Events at 0, 300 and 700 ms lead to a single write at about 1700 ms.
    void schedule_save() {
        if (!has(Plugin::kWindowState)) return;
        if (save_timer_ != 0) g_source_remove(save_timer_);
        save_timer_ = g_timeout_add(1000, [](gpointer data) -> gboolean {
            auto* self = static_cast<Window*>(data);
            // The id is reset because this source ends with the callback; schedule_save would
            // otherwise later try to remove a source that no longer exists.
            self->save_timer_ = 0;
            self->save_window_state();
            return G_SOURCE_REMOVE;
        }, this);
    }

    // Saves directly, as a write still waiting on save_timer_ would be lost. The two flushes are
    // needed because _exit does not write out stdio buffers. The folder lock is held up to this
    // point and ends with the process.
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        static_cast<Window*>(data)->save_window_state();
        std::fflush(stdout);
        std::fflush(stderr);
        // Running tasks are not awaited, and no static destructor may race a worker; every
        // data-folder write is an atomic replace, so files stay whole.
        _exit(0);
    }

    static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
        auto* self = static_cast<Window*>(data);
        // While the window is maximized or fullscreen its size is not recorded, so the file keeps
        // the normal one. With a 1000x700 window maximized on a 1920x1080 screen, state_ still
        // says 1000x700 plus the maximized flag, and un-maximizing in the next session has a
        // sensible size to return to.
        if (!self->state_.maximized && !self->state_.fullscreen) {
            gtk_window_get_size(self->window_, &self->state_.width, &self->state_.height);
            if (self->can_position()) {
                gtk_window_get_position(self->window_, &self->state_.x, &self->state_.y);
            }
        }
        self->schedule_save();
        // FALSE lets GTK go on with its own handling of the event, which it needs for layout.
        return FALSE;
    }

    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
        auto* self = static_cast<Window*>(data);
        self->state_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        self->state_.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        self->schedule_save();
        return FALSE;
    }


    // Serves the private scheme. Host and method are checked first, then the asset's size alone
    // decides the thread: small bodies are resolved here, larger ones on a worker. Each path must
    // finish the request, or the page would wait for it without end.
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<Window*>(data);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
        // A URI that cannot be parsed, or one without a host, gives an empty host and is refused
        // by the check below. The host is copied before the parsed URI is released.
        const std::string host = parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
        if (parsed) g_uri_unref(parsed);
        if (host != "localhost") {
            finish_error(request, "unknown host: " + host);
            return;
        }
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        const std::string m = method ? method : "GET";
        if (m != "GET" && m != "HEAD") {
            finish_error(request, "method not allowed: " + m);
            return;
        }
        const char* raw_path = webkit_uri_scheme_request_get_path(request);
        std::string path = raw_path ? raw_path : "/";
        const AssetSource* assets = self->generated_.assets;
        std::size_t size = 0;
        // Takes the size of the first candidate that exists. When none does, the size stays 0,
        // which selects the inline route, and finish_asset reports the asset as not found.
        for (const auto& key : asset_candidates(path)) {
            if (auto n = assets->size_of(key)) {
                size = *n;
                break;
            }
        }
        if (size <= kInlineAssetLimit) {
            finish_asset(request, resolve_asset(*assets, path), path);
            return;
        }
        // Large bodies are decoded off the main thread; the request is finished back on it.
        g_object_ref(request);
        // WebKit's reference to the request is not ours to rely on after this handler returns,
        // hence the one taken above and released after the finish. The worker touches the asset
        // table through a plain pointer, so the table must outlive the task and allow reads from
        // several threads.
        self->context_->pool->spawn([request, assets, path = std::move(path)]() mutable {
            auto asset = resolve_asset(*assets, path);
            run_on_main([request, asset = std::move(asset), path = std::move(path)]() mutable {
                finish_asset(request, std::move(asset), path);
                g_object_unref(request);
            });
        });
    }


    // Owns one reference to each of its two objects. The task queued by the channel's sink
    // releases both and deletes the struct.
    struct PendingReply {
        WebKitScriptMessageReply* reply;
        JSCContext* js;
    };

    static ReplyChannel reply_channel(JSCValue* value, WebKitScriptMessageReply* reply) {
        // Value and reply are borrowed for the length of the signal, while the answer may come
        // much later from a worker, so references are taken here. The cleanup relies on the sink
        // being called: a channel that never sent would keep these objects alive.
        auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                         JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
        // The channel calls the sink exactly once, from whichever thread sends; the reply is
        // built and returned on the main thread only.
        return ReplyChannel([pending](std::string text) {
            run_on_main([pending, text = std::move(text)]() mutable {
                // The envelope is handed over as bytes: JavaScriptCore makes its one string
                // of it without our measuring it once more for its terminating NUL.
                auto* held = new std::string(std::move(text));
                GBytes* bytes = g_bytes_new_with_free_func(
                    held->data(), held->size(),
                    [](gpointer data) { delete static_cast<std::string*>(data); }, held);
                JSCValue* result = jsc_value_new_string_from_bytes(pending->js, bytes);
                g_bytes_unref(bytes);
                webkit_script_message_reply_return_value(pending->reply, result);
                g_object_unref(result);
                webkit_script_message_reply_unref(pending->reply);
                g_object_unref(pending->js);
                delete pending;
            });
        });
    }

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer data) {
        auto* self = static_cast<Window*>(data);
        // Made before any check, so that refusals travel the same way as results and the page's
        // promise is settled in each case. TRUE tells WebKit that the reply is taken care of, even
        // if it has not been sent yet.
        ReplyChannel channel = reply_channel(value, reply);
        const char* page = webkit_web_view_get_uri(self->view_);
        if (page == nullptr || !is_page_uri(page)) {
            channel.send(Error("IPC refused: not the application page"));
            return TRUE;
        }
        if (!jsc_value_is_string(value)) {
            channel.send(Error(ipc_not_a_string_text()));
            return TRUE;
        }
        // The one copy the main thread makes: the web view hands the text over only here.
        // Everything after it, parsing included, runs on a worker.
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        // An empty string may come back as a null pointer; the view below then falls back to ""
        // with length 0.
        gsize length = 0;
        const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &length));
        // The string_view points into the GBytes, and the shared_ptr beside it holds the reference
        // that keeps them alive. The two must travel together; a view kept without its owner would
        // dangle.
        MessageBytes message{std::string_view(text ? text : "", text ? length : 0),
                             std::shared_ptr<const void>(bytes, g_bytes_unref)};
        receive_message(std::move(message), std::move(channel), AppHandle(self->context_),
                        *self->plugins_, self->handler_);
        return TRUE;
    }

    static void on_language_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                    gpointer data) {
        auto* self = static_cast<Window*>(data);
        const char* page = webkit_web_view_get_uri(self->view_);
        if (page == nullptr || !is_page_uri(page)) return;
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_string(value)) return;
        detail::GString_ code(jsc_value_to_string(value));
        // Text that is not a language code leaves the previous language in place. The dialogs
        // notice the change without being told, since they hold a pointer to this member.
        if (code && is_language_code(code.get())) self->page_language_ = code.get();
    }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<Window*>(data);
        // Runs for each committed load, reloads included. Permission answers belong to one page
        // load, so the user is asked again after a reload. Showing the window has an effect at the
        // first commit only, and not if the timer came first.
        if (event == WEBKIT_LOAD_COMMITTED) {
            self->plugins_->begin_page_load();
            self->permission_answers_.clear();
            self->show_window();
        }
    }


    // TRUE means the decision has been made here. New-window requests are ignored, and main and
    // frame navigations follow decide_navigation; response decisions get FALSE, which leaves them
    // to WebKit. A missing URI is judged as an empty one.
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        switch (decide_navigation(uri ? uri : "")) {
            case NavigationDecision::kUse:
                webkit_policy_decision_use(decision);
                break;
            case NavigationDecision::kDownload:
                webkit_policy_decision_download(decision);
                break;
            case NavigationDecision::kIgnore:
                webkit_policy_decision_ignore(decision);
                break;
        }
        return TRUE;
    }

    // Sets the name the session reports, then connects the handler that supplies its web view.
    // `data` is the Window, passed on unchanged so that on_automation_web_view can return view_.
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer data) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "korvane");
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), data);
    }

    // A session drives the one window there is; it never gets a second one.
    static WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer data) {
        return static_cast<Window*>(data)->view_;
    }

    // Null means no new view is created, so a script that calls window.open gets null back.
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
        return nullptr;
    }

    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                    WebKitHitTestResult*, gpointer) {
        // Removing an item changes the menu's own list, so the loop walks a copy. The copy is
        // shallow: it owns its nodes but not the items, which is why g_list_free is enough. After
        // a removal the item itself is not used again.
        GList* items = g_list_copy(webkit_context_menu_get_items(menu));
        for (GList* l = items; l != nullptr; l = l->next) {
            auto* item = static_cast<WebKitContextMenuItem*>(l->data);
            const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
            if (std::find(std::begin(kRemovedMenuItems), std::end(kRemovedMenuItems), action) !=
                std::end(kRemovedMenuItems)) {
                webkit_context_menu_remove(menu, item);
            }
        }
        g_list_free(items);
        return FALSE;
    }

    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                          gpointer data) {
        auto* self = static_cast<Window*>(data);
        PermissionKind kind = PermissionKind::kOther;
        if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
            auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
            // The first matching test wins, so a request for microphone and camera together counts
            // as audio capture. It gets one question, and the answer is remembered under that
            // kind.
            if (webkit_user_media_permission_is_for_audio_device(media)) {
                kind = PermissionKind::kAudioCapture;
            } else if (webkit_user_media_permission_is_for_display_device(media)) {
                kind = PermissionKind::kDisplayCapture;
            } else if (webkit_user_media_permission_is_for_video_device(media)) {
                kind = PermissionKind::kVideoCapture;
            }
        }
        // Three stages: a kind the policy denies is refused without a question, a kind already
        // answered during this page load gets the same answer, and the rest ask the user. An
        // answer is stored only when it arrives, so two requests of one kind made before that each
        // queue a question.
        if (decide_permission(kind) == PermissionDecision::kDeny) {
            webkit_permission_request_deny(request);
            return TRUE;
        }
        if (auto it = self->permission_answers_.find(kind); it != self->permission_answers_.end()) {
            it->second ? webkit_permission_request_allow(request)
                       : webkit_permission_request_deny(request);
            return TRUE;
        }
        const WindowTexts& texts = window_texts(self->page_language_);
        DialogRequest ask;
        ask.kind = DialogKind::kMessage;
        ask.ok_cancel = true;
        ask.message = std::string(kind == PermissionKind::kDisplayCapture ? texts.screen_question
                                                                         : texts.camera_question);
        ask.args = {{"message", ask.message}, {"buttons", "okCancel"}};
        g_object_ref(request);
        // Recorded now and compared when the answer comes. If another page load has begun in
        // between, this request is still answered, but the answer is not remembered for the new
        // page.
        const std::uint64_t generation = self->plugins_->generation();
        self->plugins_->dialog_queue()->enqueue(std::move(ask), [self, request, kind, generation](
                                                                    nlohmann::json answer) {
            // Only a JSON true grants access; null, a string or another value counts as a refusal.
            // The reference taken before queueing is released once the request has been answered.
            const bool allowed = answer == true;
            if (generation == self->plugins_->generation()) {
                self->permission_answers_[kind] = allowed;
            }
            allowed ? webkit_permission_request_allow(request)
                    : webkit_permission_request_deny(request);
            g_object_unref(request);
        });
        return TRUE;
    }

    // Downloads are filtered by their address first, and a missing one is checked as an empty
    // string. Those that pass get a destination handler; `data` hands it the Window, whose dialog
    // queue it needs.
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
        const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
        if (!download_allowed(uri ? uri : "")) {
            webkit_download_cancel(download);
            return;
        }
        g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
    }

    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested,
                                          gpointer data) {
        auto* self = static_cast<Window*>(data);
        DialogRequest ask;
        ask.kind = DialogKind::kSave;
        ask.default_path = safe_download_name(suggested ? suggested : "");
        ask.args = {{"defaultPath", *ask.default_path}};
        g_object_ref(download);
        // Returning TRUE below tells WebKit that the destination will come later, so this callback
        // must either set one or cancel; the download would otherwise stay pending. An answer that
        // is not a string, such as a dismissed dialog's, cancels it. The reference keeps the
        // download alive while the dialog is open.
        self->plugins_->dialog_queue()->enqueue(std::move(ask), [download](nlohmann::json answer) {
            if (answer.is_string()) {
                // The save dialog already asked before replacing a file.
                webkit_download_set_allow_overwrite(download, TRUE);
                detail::GString_ uri(g_filename_to_uri(answer.get<std::string>().c_str(), nullptr, nullptr));
                if (uri) {
                    webkit_download_set_destination(download, uri.get());
                } else {
                    webkit_download_cancel(download);
                }
            } else {
                webkit_download_cancel(download);
            }
            g_object_unref(download);
        });
        return TRUE;
    }

    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                          gpointer data) {
        auto* self = static_cast<Window*>(data);
        if (self->stop_reloading_) return;
        const gint64 now = g_get_monotonic_time();
        // Zero stands for no crash so far. After a crash at 100 s the page is reloaded; another at
        // 106 s lies within ten seconds, so reloading stops for good and the notice appears. Had
        // it come at 112 s, it would have been recorded as the latest crash and the page reloaded
        // again.
        if (self->last_crash_us_ != 0 && now - self->last_crash_us_ < kCrashWindowUs) {
            self->stop_reloading_ = true;
            const WindowTexts& texts = window_texts(self->page_language_);
            GtkWidget* box = gtk_message_dialog_new(self->window_, GTK_DIALOG_MODAL,
                                                    GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                                    std::string(texts.crash_notice).c_str());
            gtk_dialog_add_button(GTK_DIALOG(box), std::string(texts.ok).c_str(), GTK_RESPONSE_OK);
            gtk_window_set_title(GTK_WINDOW(box), "Korvane");
            // The box is shown without a nested main loop, so this handler returns at once and the
            // box is destroyed when the user responds.
            g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
            gtk_widget_show(box);
            return;
        }
        self->last_crash_us_ = now;
        webkit_web_view_reload(view);
    }

    std::shared_ptr<AppContext> context_;
    std::vector<Plugin> plugin_list_;
    std::function<void(const AppHandle&)> setup_;
    InvokeHandler handler_;
    std::function<void(WebKitWebView*)> started_;
    bool automation_ = false;
    bool mock_capture_ = false;
    GeneratedContext generated_;
    std::unique_ptr<PluginHost> plugins_;

    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitWebContext* web_context_ = nullptr;
    // What the next save writes. The event handlers keep it up to date, and width and height are
    // those of the normal, not maximized, window.
    WindowState state_;
    // For both timers 0 means that none is pending. The id is cleared when a timer fires, so a
    // finished source is never removed a second time.
    guint save_timer_ = 0;
    guint show_timer_ = 0;
    bool shown_ = false;
    RestorePlan plan_;
    GtkStyleProvider* background_css_ = nullptr;  // kept for the window's life
    gint64 last_crash_us_ = 0;
    bool stop_reloading_ = false;
    std::map<PermissionKind, bool> permission_answers_;  // for the current page load
    std::optional<FolderLock> folder_lock_;
    int show_requests_ = -1;
    std::string page_language_;  // the page's last reported language, else the system's
};

namespace {

// WebKit's web processes inherit this process's environment: the plug-in folder beside the
// program (framework/gst/) joins GStreamer's search path before any of them starts.
void add_bundled_gstreamer_plugins() {
    std::error_code error;
    // /proc/self/exe names the running program itself, whatever the working directory or the way
    // it was started. If the link cannot be read, or the folder does not exist, the environment is
    // left as it was.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return;
    const std::filesystem::path folder = program.parent_path() / "gstreamer-1.0";
    if (!std::filesystem::is_directory(folder, error)) return;
    std::string value = folder.string();
    // The bundled folder goes first and earlier entries follow: for a program in /opt/app and an
    // earlier value of /usr/x the result is "/opt/app/gstreamer-1.0:/usr/x". An empty earlier
    // value counts as unset, so no stray colon is added.
    if (const char* earlier = std::getenv("GST_PLUGIN_PATH"); earlier != nullptr && *earlier != '\0') {
        value += ':';
        value += earlier;
    }
    ::setenv("GST_PLUGIN_PATH", value.c_str(), 1);
}

}  // namespace

// The environment is changed first, before GTK starts and threads may exist, because setenv must
// not run while another thread reads the environment. GTK is given no command-line arguments, and
// a missing display comes back as an Error instead of ending the process.
Error Builder::run(GeneratedContext context) {
    add_bundled_gstreamer_plugins();
    int argc = 0;
    char** argv = nullptr;
    if (!gtk_init_check(&argc, &argv)) return Error("cannot open display");
    // Never destroyed: the process ends through _exit when the window closes.
    auto* window = new Window(*this, std::move(context));
    return window->start();
}

}  // namespace korvane::fw
