// korvane-smoke: the real window, web view, scheme and bridge under a display (run it with
// xvfb-run -a). Without arguments it makes a temporary home, runs itself twice in it
// ("--run 1", "--run 2") so that window state and local storage must survive a restart, and
// prints one line per check and a closing "N passed, N failed" line. Exits 1 on any failure.
// During the second run it starts itself once more ("--run 3"), which must hand over to the
// open window and end without opening one. A last run ("--run 4") opens the program's own
// page instead of the fixture.
#include <arpa/inet.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "korvane/fw/asset_table.h"
#include "korvane/fw/builder.h"
#include "korvane/fw/csp.h"
#include "korvane/fw/dialog.h"
#include "korvane/fw/shell.h"
#include "lib/app_builder.h"
#include "lib/setup.h"
#include "lib/dispatcher.h"
#include "model/app_state.h"

namespace fw = korvane::fw;
namespace fs = std::filesystem;

namespace {

// Counts connections to a loopback port that the page must never reach.
class Trap {
public:
    Trap() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c >= 0) {
                    ++hits_;
                    ::close(c);
                }
            }
        }).detach();
    }
    int port() const { return port_; }
    int hits() const { return hits_.load(); }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<int> hits_{0};
};

// The run that opens the program's own page instead of the fixture.
constexpr int kPageRun = 4;

// Runs the main loop until `done()` holds or `ms` milliseconds have passed.
void spin_until(const std::function<bool()>& done, int ms) {
    const gint64 end = g_get_monotonic_time() + gint64{ms} * 1000;
    while (!done() && g_get_monotonic_time() < end) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
}

struct Check {
    std::string name;
    std::string body;  // body of an async JS function; returns a string
    std::string expected;
    std::function<void()> before;  // host-side step before the script runs
    std::function<std::string(std::string)> after;  // turns the script's result into the value compared
};

class Runner {
public:
    Runner(WebKitWebView* view, int run, std::shared_ptr<fw::ScriptedDialogs> dialogs,
           std::shared_ptr<fw::RecordingLauncher> launcher, fs::path home)
        : view_(view), run_(run), dialogs_(std::move(dialogs)), launcher_(std::move(launcher)),
          home_(std::move(home)) {}

    void start() {
        g_signal_connect(view_, "load-changed", G_CALLBACK(on_load), this);
        // A page that never loads must not hang the test.
        g_timeout_add_seconds(60, [](gpointer) -> gboolean {
            std::printf("FAIL - the checks finished within 60 s\n");
            std::fflush(stdout);
            _exit(1);
        }, nullptr);
    }

private:
    static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<Runner*>(data);
        if (event != WEBKIT_LOAD_FINISHED || self->started_) return;
        self->started_ = true;
        self->plan();
        self->next();
    }

    void add(std::string name, std::string body, std::string expected,
             std::function<void()> before = {}, std::function<std::string(std::string)> after = {}) {
        checks_.push_back({std::move(name), std::move(body), std::move(expected), std::move(before),
                           std::move(after)});
    }

    GtkWindow* window() const { return GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view_))); }

    void plan() {
        if (run_ == kPageRun) {
            plan_page();
            return;
        }
        const std::string csp(fw::kCsp);
        const std::string trap = "http://127.0.0.1:" + std::to_string(trap_.port()) + "/";
        if (run_ == 2) {
            add("a second copy on the same data folder hands over to this window and ends",
                "return 'exit';", "exit 0", [this] { second_copy_status_ = run_second_copy(); },
                [this](std::string got) { return got + " " + std::to_string(second_copy_status_); });
            add("the size saved by the first run is restored",
                "return innerWidth + 'x' + innerHeight;", "1000x700");
            add("local storage written by the first run is read back",
                "return String(localStorage.getItem('korvane-smoke'));", "kept");
            return;
        }
        add("the page loads from the private scheme as a secure context",
            "return location.href + ' ' + isSecureContext;",
            "korvane://localhost/index.html true");
        add("the web view and get_system_locale follow the system language list",
            "return navigator.languages.join(',') + ' ' + await invoke('get_system_locale');",
            "zh-CN zh-CN");
        add("the bridge object exists and cannot be replaced",
            "const before = window.__KORVANE_IPC__;"
            "try { window.__KORVANE_IPC__ = {}; } catch (e) {}"
            "try { delete window.__KORVANE_IPC__; } catch (e) {}"
            "try { window.__KORVANE_IPC__.post = null; } catch (e) {}"
            "return String(window.__KORVANE_IPC__ === before && typeof before.post === 'function'"
            " && Object.isFrozen(before));",
            "true");
        add("get_app_info round-trips through the real bridge",
            "return await window.__KORVANE_IPC__.post(JSON.stringify({cmd: 'get_app_info', args: {}}));",
            R"({"ok":true,"value":{"name":"korvane","version":"2.0.11"}})");
        add("an unknown command is not found",
            "return await window.__KORVANE_IPC__.post(JSON.stringify({cmd: 'nope', args: {}}));",
            R"({"ok":false,"error":"Command nope not found"})");
        add("an operation outside the grant is refused",
            "return await window.__KORVANE_IPC__.post(JSON.stringify({cmd: 'plugin:fs|size', args: {path: '/etc/passwd'}}));",
            R"({"ok":false,"error":"Command plugin:fs|size not allowed by ACL"})");
        add("invoke rejects with plain strings",
            "const out = [];"
            "for (const cmd of ['nope', 'plugin:fs|size']) {"
            "  try { await invoke(cmd, {}); out.push('resolved'); }"
            "  catch (e) { out.push(typeof e + ':' + e); } }"
            "return out.join(' | ');",
            "string:Command nope not found | string:Command plugin:fs|size not allowed by ACL");
        add("a malformed message gets a clear error",
            "return await window.__KORVANE_IPC__.post('{\"cmd\": 5}');",
            R"({"ok":false,"error":"invalid IPC message: )", {},
            [](std::string got) { return got.substr(0, 42); });
        add("document, script and worker carry the policy and a readable type",
            "const out = [];"
            "for (const p of ['/index.html', '/main.js', '/worker.js', '/t.wasm']) {"
            "  const r = await fetch(p);"
            "  out.push(p + ' ' + r.headers.get('content-type') + ' ' +"
            "    (r.headers.get('content-security-policy') === " + js_string(csp) + ")); }"
            "return out.join(', ');",
            "/index.html text/html true, /main.js text/javascript true, "
            "/worker.js text/javascript true, /t.wasm application/wasm true");
        add("an inline script is refused by the policy",
            "return String(window.__inlineRan === true) + ' ' +"
            " window.__violations.includes('script-src-elem');",
            "false true");
        add("a request to another host is refused, from the page and from the worker",
            "const page = await fetch(" + js_string(trap) + ").then(() => 'sent', () => 'blocked');"
            "const worker = await askWorker({kind: 'fetch', url: " + js_string(trap) + "});"
            "return page + ' ' + worker;",
            "blocked blocked 0", {},
            [this](std::string got) { return got + " " + std::to_string(trap_.hits()); });
        add("WebAssembly streams in the page and in the worker",
            "const { instance } = await WebAssembly.instantiateStreaming(fetch('/t.wasm'));"
            "return instance.exports.answer() + ' ' + await askWorker({kind: 'wasm'});",
            "42 helper:42");
        add("navigation to an outside address is refused",
            "location.href = 'https://example.invalid/';"
            "await invoke('get_app_info');"
            "await new Promise((r) => setTimeout(r, 200));"
            "return location.href;",
            "korvane://localhost/index.html korvane://localhost/index.html", {},
            [this](std::string got) { return got + " " + webkit_web_view_get_uri(view_); });
        add("window.open opens nothing",
            "const w = window.open('https://example.invalid/', '_blank');"
            "return String(w === null || w === undefined);",
            "true");
        add("a _blank link goes to the system handler once",
            "const a = document.createElement('a');"
            "a.href = 'https://example.com/help'; a.target = '_blank'; a.textContent = 'help';"
            "document.body.appendChild(a); a.click();"
            "await invoke('get_app_info');"
            "return location.href;",
            "korvane://localhost/index.html https://example.com/help", {},
            [this](std::string got) {
                // The web view asks for the new window on its own time, which a loaded machine
                // can put after the round trip above: wait for the launcher, then a moment more
                // for a second request that must not come.
                spin_until([this] { return !launcher_->opened().empty(); }, 10000);
                spin_until([] { return false; }, 300);
                for (const auto& url : launcher_->opened()) got += " " + url;
                return got;
            });
        add("the first start has the configured inner size", "return innerWidth + 'x' + innerHeight;",
            "1200x800");
        add("the window cannot shrink below 800 x 600",
            "await new Promise((r) => setTimeout(r, 300));"
            "return String(innerWidth >= 800 && innerHeight >= 600);",
            "true", [this] { gtk_window_resize(window(), 300, 200); });
        add("Ctrl+plus does not zoom",
            "await new Promise((r) => setTimeout(r, 100)); return 'zoom';", "zoom 1.00",
            [this] {
                gtk_test_widget_send_key(GTK_WIDGET(view_), GDK_KEY_plus, GDK_CONTROL_MASK);
                gtk_test_widget_send_key(GTK_WIDGET(view_), GDK_KEY_equal, GDK_CONTROL_MASK);
            },
            [this](std::string got) {
                char buf[32];
                std::snprintf(buf, sizeof buf, " %.2f", webkit_web_view_get_zoom_level(view_));
                return got + buf;
            });
        const std::string picked = (home_ / "picked.txt").string();
        const std::string other = (home_ / "other.txt").string();
        add("a picked file can be read, another path cannot",
            "const path = await invoke('plugin:dialog|open', {title: 'Pick'});"
            "const text = await invoke('plugin:fs|read_text_file', {path});"
            "let refused;"
            "try { await invoke('plugin:fs|read_text_file', {path: " + js_string(other) + "}); }"
            "catch (e) { refused = e; }"
            "return text + ' | ' + refused;",
            "picked text | forbidden path: " + other,
            [this, picked] { dialogs_->queue_answer(fw::DialogKind::kOpen, picked); });
        add("local storage is written for the next start",
            "localStorage.setItem('korvane-smoke', 'kept');"
            "return String(localStorage.getItem('korvane-smoke'));",
            "kept", [this] { gtk_window_resize(window(), 1000, 700); });
        add("the window is resized for the next start",
            "await new Promise((r) => setTimeout(r, 500));"
            "return innerWidth + 'x' + innerHeight;",
            "1000x700");
    }

    // Runs this program as a second copy on the same home and waits for it; its exit status,
    // or -1 when it did not end within 30 s.
    int run_second_copy() const {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/proc/self/exe", "korvane-smoke", "--run", "3", home_.c_str(),
                    static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int waited = 0; waited < 300; ++waited) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            g_usleep(100 * 1000);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }

    // The program's own page on a data folder without a vault: the splash is part of the
    // document itself, drawn before any script runs, and the first screen (set-up) replaces
    // it once the host has answered.
    void plan_page() {
        add("the splash is in the document before any script, styled by the document itself",
            // The document as served, parsed without running a script: the splash fills the
            // window from the document's own style sheet, and every script is a module file,
            // which runs only after the whole document (splash included) has been parsed.
            "const text = await (await fetch('/index.html')).text();"
            "const doc = new DOMParser().parseFromString(text, 'text/html');"
            "const splash = doc.querySelector('#app > [data-splash]');"
            "const own = [...doc.querySelectorAll('head > style')].map((s) => s.textContent).join('');"
            "const scripts = [...doc.scripts];"
            "return [splash ? splash.textContent.trim() : 'no splash',"
            "  own.includes('[data-splash]') && /position:\\s*fixed/.test(own) && /inset:\\s*0/.test(own),"
            "  scripts.length > 0 && scripts.every((s) => s.type === 'module' && s.src !== '')].join(' ');",
            "Korvane true true");
        add("the first screen replaces the splash once the host has answered",
            "for (let i = 0; i < 400; i += 1) {"
            "  const heading = document.querySelector('#app h1, #app h2');"
            "  if (heading && !document.querySelector('[data-splash]')) return 'shown';"
            "  await new Promise((r) => setTimeout(r, 50)); }"
            "return 'still ' + document.getElementById('app').textContent.slice(0, 80);",
            "shown");
        // Camera and screen requests reach the window's own question (WebKit's mock devices
        // stand in for the hardware; no automation grants them), asked in the language the
        // page last named: Chinese as the page started, then English once it says so.
        const auto asking = [](const std::string& call) {
            return "try { const s = await navigator.mediaDevices." + call +
                   "; s.getTracks().forEach((t) => t.stop()); return 'granted'; }"
                   "catch (e) { return e.name; }";
        };
        const auto refuse = [this] { dialogs_->queue_answer(fw::DialogKind::kMessage, false); };
        const auto with_question = [this](std::string got) { return got + " " + last_message(); };
        add("the camera question is asked in the page's language (Chinese)",
            asking("getUserMedia({ video: true })"), "NotAllowedError 允许 Korvane 使用摄像头吗？",
            refuse, with_question);
        // A screen request needs a click: a button over the whole page asks when the
        // window's pointer clicks it.
        add("the page names English and waits for a click",
            "window.__KORVANE_IPC__.language('en');"
            // The round trip after it makes sure the window has read the language.
            "await window.__KORVANE_IPC__.post(JSON.stringify({ cmd: 'get_app_info', args: {} }));"
            "const button = document.createElement('button');"
            "button.style.cssText = 'position:fixed;inset:0;z-index:2147483647;opacity:0';"
            "document.body.append(button);"
            "window.__screenAnswer = new Promise((resolve) => button.addEventListener('click', async () => {"
            "  button.remove();"
            "  resolve(await (async () => { " + asking("getDisplayMedia({ video: true })") + " })());"
            "}, { once: true }));"
            "return 'waiting';",
            "waiting");
        add("the screen question follows the page to English", "return await window.__screenAnswer;",
            "NotAllowedError Allow Korvane to capture the screen?",
            [this, refuse] {
                refuse();
                click_centre();
            },
            with_question);
    }

    // A left click in the middle of the web view, as GTK hands the pointer's events to it.
    void click_centre() {
        GtkWidget* widget = GTK_WIDGET(view_);
        GdkWindow* surface = gtk_widget_get_window(widget);
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
        const double x = gtk_widget_get_allocated_width(widget) / 2.0;
        const double y = gtk_widget_get_allocated_height(widget) / 2.0;
        for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            event->button.window = GDK_WINDOW(g_object_ref(surface));
            event->button.time = GDK_CURRENT_TIME;
            event->button.x = x;
            event->button.y = y;
            event->button.button = 1;
            event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
            gdk_event_set_device(event, pointer);
            gtk_widget_event(widget, event);
            gdk_event_free(event);
        }
    }

    // The text of the last message dialog the window asked.
    std::string last_message() const {
        const nlohmann::json history = dialogs_->history();
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            if ((*it)["kind"] == "message") return (*it)["args"].value("message", std::string("?"));
        }
        return "no question";
    }

    static std::string js_string(const std::string& s) {
        std::string out = "'";
        for (char c : s) {
            if (c == '\'' || c == '\\') out += '\\';
            out += c;
        }
        return out + "'";
    }

    void next() {
        if (checks_.empty()) {
            finish();
            return;
        }
        current_ = std::move(checks_.front());
        checks_.pop_front();
        if (current_.before) current_.before();
        webkit_web_view_call_async_javascript_function(
            view_, current_.body.c_str(), -1, nullptr, nullptr, nullptr, nullptr, on_result, this);
    }

    static void on_result(GObject*, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<Runner*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(self->view_, result, &error);
        std::string got;
        if (value == nullptr) {
            got = std::string("script failed: ") + (error ? error->message : "?");
            g_clear_error(&error);
        } else {
            char* text = jsc_value_to_string(value);
            got = text ? text : "";
            g_free(text);
            g_object_unref(value);
        }
        if (self->current_.after) got = self->current_.after(got);
        if (got == self->current_.expected) {
            std::printf("ok - %s\n", self->current_.name.c_str());
        } else {
            std::printf("FAIL - %s: got [%s], expected [%s]\n", self->current_.name.c_str(),
                        got.c_str(), self->current_.expected.c_str());
        }
        std::fflush(stdout);
        self->next();
    }

    void finish() {
        // Closing the window takes the program's own exit path: save the state, then _exit.
        gtk_window_close(window());
    }

    WebKitWebView* view_;
    int run_;
    std::shared_ptr<fw::ScriptedDialogs> dialogs_;
    std::shared_ptr<fw::RecordingLauncher> launcher_;
    fs::path home_;
    Trap trap_;
    bool started_ = false;
    std::deque<Check> checks_;
    Check current_;
    int second_copy_status_ = -1;
};

int run_window(int run, const fs::path& home) {
    // The page run starts without a vault and without the earlier runs' window state.
    if (run == kPageRun) ::setenv("XDG_DATA_HOME", (home / "page-data").c_str(), 1);
    auto dialogs = std::make_shared<fw::ScriptedDialogs>();
    auto launcher = std::make_shared<fw::RecordingLauncher>();
    std::unique_ptr<Runner> runner;
    fw::Builder builder;
    if (run == kPageRun) builder.mock_capture_devices();
    korvane::configure_builder(builder)
        .dialogs(dialogs)
        .launcher(launcher)
        .on_started([&](WebKitWebView* view) {
            if (run == 3) {
                // The copy started while another holds the data folder must never get here.
                std::printf("FAIL - a second window opened on a held data folder\n");
                std::fflush(stdout);
                _exit(1);
            }
            runner = std::make_unique<Runner>(view, run, dialogs, launcher, home);
            runner->start();
        });
    fw::GeneratedContext context;
    context.config.window.title = "Korvane smoke";
    context.assets = run == kPageRun ? &korvane_page_assets() : &korvane_smoke_assets();
    const fw::Error error = builder.run(std::move(context));
    std::printf("FAIL - the window opens: %s\n", error.text().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--run") {
        return run_window(std::atoi(argv[2]), argv[3]);
    }
    char pattern[] = "/tmp/korvane-smoke-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    fs::create_directories(root / "home");
    std::ofstream(root / "home" / "picked.txt") << "picked text";
    std::ofstream(root / "home" / "other.txt") << "other text";
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LANGUAGE", "zh_CN.UTF-8:en", 1);

    int passed = 0, failed = 0;
    for (const char* run_text : {"1", "2", "4"}) {
        int out[2];
        if (::pipe(out) != 0) return 1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl("/proc/self/exe", argv[0], "--run", run_text,
                    (root / "home").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(out[1]);
        FILE* in = ::fdopen(out[0], "r");
        char line[4096];
        while (std::fgets(line, sizeof line, in) != nullptr) {
            std::fputs(line, stdout);
            std::fflush(stdout);
            if (std::string(line).starts_with("ok - ")) ++passed;
            if (std::string(line).starts_with("FAIL - ")) ++failed;
        }
        std::fclose(in);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::printf("%s - run %s ends through the window's close path\n", clean ? "ok" : "FAIL", run_text);
        clean ? ++passed : ++failed;
    }
    const bool saved = fs::exists(root / "data" / "com.korvane.password-manager" / ".window-state.json");
    std::printf("%s - the window state file is written\n", saved ? "ok" : "FAIL");
    saved ? ++passed : ++failed;
    std::printf("%d passed, %d failed\n", passed, failed);
    fs::remove_all(root);
    return failed == 0 ? 0 : 1;
}
