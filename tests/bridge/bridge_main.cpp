// korvane-test-bridge: the real core and the framework's pure rules behind loopback HTTP, so
// a headless browser can drive the real page with the same requests and reply texts as the
// web view. Never installed.
//
//   korvane-test-bridge --data-dir DIR [--assets DIR] [--locale TAG] [--port N]
//
// Prints exactly one line, "listening on http://127.0.0.1:PORT token TOKEN", and serves
// until standard input ends or SIGTERM/SIGINT arrives. A data folder that another process
// holds ends it at once with status 1 and "korvane-test-bridge: data_folder_in_use: DIR".
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "http_server.h"
#include "test_control.h"
#include "korvane/fw/asset_table.h"
#include "korvane/fw/assets.h"
#include "korvane/fw/csp.h"
#include "korvane/fw/envelope.h"
#include "korvane/fw/folder_lock.h"
#include "korvane/fw/ipc.h"
#include "korvane/fw/locale.h"
#include "korvane/fw/loopback.h"
#include "korvane/fw/plugins.h"
#include "korvane/fw/strict_json.h"
#include "lib/dispatcher.h"
#include "lib/setup.h"
#include "util/time.h"

namespace fw = korvane::fw;
using korvane::bridge::HttpRequest;
using korvane::bridge::HttpResponse;
using korvane::bridge::json_response;
using korvane::bridge::text_response;

namespace {

// Status 2 marks a bad command line, apart from the 1 that main returns when startup fails.
[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr,
                 "korvane-test-bridge: %s\n"
                 "usage: korvane-test-bridge --data-dir DIR [--assets DIR] [--locale TAG] "
                 "[--port N]\n",
                 message);
    std::exit(2);
}

struct Options {
    std::string data_dir;
    std::string assets;
    std::optional<std::string> locale;
    std::uint16_t port = 0;
};

// Every option takes one value, so the loop uses up two arguments per round. When an option is
// repeated, the later value wins.
Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Tested before the name is looked at, so an unknown option in last place is reported as
        // missing its value.
        if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
        const std::string value = argv[++i];
        if (arg == "--data-dir") {
            o.data_dir = value;
        } else if (arg == "--assets") {
            o.assets = value;
        } else if (arg == "--locale") {
            o.locale = value;
        } else if (arg == "--port") {
            const auto n = korvane::bridge::parse_content_length(value);
            // The range is tested before the narrowing cast, which would turn 65536 into 0.
            if (!n || *n > 65535) usage("--port needs a number from 0 to 65535");
            o.port = static_cast<std::uint16_t>(*n);
        } else {
            usage(("unknown option " + arg).c_str());
        }
    }
    if (o.data_dir.empty()) usage("--data-dir is required");
    return o;
}

// The data folder is the one given; configuration and cache folders are the XDG ones, so
// the data-protection key is found as in the program.
class BridgePaths final : public fw::PathResolver {
public:
    explicit BridgePaths(std::filesystem::path data) : data_(std::move(data)) {}
    fw::Result<std::filesystem::path> data_dir() const override { return data_; }
    fw::Result<std::filesystem::path> config_dir() const override { return xdg_.config_dir(); }
    fw::Result<std::filesystem::path> cache_dir() const override { return xdg_.cache_dir(); }

private:
    std::filesystem::path data_;
    fw::XdgPathResolver xdg_;
};

std::vector<std::string> glib_language_names() {
    std::vector<std::string> names;
    // GLib owns the null-terminated array, so the names are copied and nothing is freed.
    for (const char* const* p = g_get_language_names(); *p != nullptr; ++p) names.emplace_back(*p);
    return names;
}

// Replies of held command names wait here until released, in arrival order.
class HoldBox {
public:
    // One call's reply on its way. The handler waits on the future of `promise`, which either
    // reply or release fulfils, once. The slot is shared between the waiting handler, the reply
    // callback and, while held, the list.
    struct Slot {
        std::string cmd;
        // Read and written under mu_; set on arrival and cleared by release.
        bool held = false;
        // Filled only when the reply comes while the call is held.
        std::optional<std::string> envelope;
        std::promise<std::string> promise;
    };

    // Whether a call is held is settled here, by the names on hold at this moment. A later hold
    // does not catch calls already under way.
    std::shared_ptr<Slot> arrive(const std::string& cmd) {
        auto slot = std::make_shared<Slot>();
        slot->cmd = cmd;
        std::lock_guard lock(mu_);
        if (held_names_.contains(cmd)) {
            slot->held = true;
            held_.push_back(slot);
        }
        return slot;
    }
    // Parks the envelope of a held call, or completes the promise at once. Testing `held` and
    // storing the envelope happen under one lock, so a concurrent release either finds the
    // envelope and sends it, or clears `held` first and leaves the sending to this method.
    void reply(const std::shared_ptr<Slot>& slot, std::string envelope) {
        {
            std::lock_guard lock(mu_);
            if (slot->held) {
                slot->envelope = std::move(envelope);
                return;
            }
        }
        // No lock is needed: a slot that is not held is not in held_, so release cannot complete
        // it a second time.
        slot->promise.set_value(std::move(envelope));
    }
    void hold(const std::string& cmd) {
        std::lock_guard lock(mu_);
        held_names_.insert(cmd);
    }
    // Lifts the hold on `cmd` (all names when nullopt) and returns how many held calls were
    // let go. Replies already there go out now, in arrival order; the others as they finish.
    std::size_t release(const std::optional<std::string>& cmd) {
        // Replies are gathered under the lock and sent after it, so the woken threads do not have
        // to compete for mu_.
        std::vector<std::shared_ptr<Slot>> ready;
        std::size_t released = 0;
        {
            std::lock_guard lock(mu_);
            if (cmd) {
                held_names_.erase(*cmd);
            } else {
                held_names_.clear();
            }
            for (auto it = held_.begin(); it != held_.end();) {
                if (!cmd || (*it)->cmd == *cmd) {
                    // Counts calls that are still running as well as those whose reply is parked.
                    ++released;
                    (*it)->held = false;
                    if ((*it)->envelope) ready.push_back(*it);
                    it = held_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& slot : ready) slot->promise.set_value(std::move(*slot->envelope));
        return released;
    }

private:
    std::mutex mu_;
    std::set<std::string> held_names_;           // guarded by mu_
    std::deque<std::shared_ptr<Slot>> held_;     // guarded by mu_, arrival order
};

// Answers requests for the page, for its commands and for the test controls. A held command blocks
// its handler until another request releases it, so handlers must be able to run at the same time;
// the call log and the dispatcher therefore have a mutex each.
class Bridge {
public:
    Bridge(fw::AppHandle app, std::unique_ptr<fw::AssetSource> assets, std::string token)
        : app_(std::move(app)), assets_(std::move(assets)), token_(std::move(token)) {
        // Begins a page load up front, so commands sent before any browser navigation have one
        // too.
        plugins_.begin_page_load();
    }

    // Call it after the server is bound and before it serves: check reads the port without a lock.
    void set_port(std::uint16_t port) { port_ = port; }

    // handle makes no such check of its own, so the server must be given both functions.
    std::optional<HttpResponse> check(const HttpRequest& req) const {
        return korvane::bridge::admit(req, port_, token_);
    }

    // Paths are compared exactly, and whatever matches no route is looked up as an asset.
    HttpResponse handle(HttpRequest& req) {
        if (req.path == "/__ipc") return ipc(req.body);
        if (req.path == "/__test/dialog") return req.method == "GET" ? dialog_history() : korvane::bridge::answer_dialog(*dialogs_, req.body);
        if (req.path == "/__test/calls") {
            // The envelope is built while the lock is held, because other commands may be
            // appending to the log.
            std::lock_guard lock(calls_mu_);
            return json_response(200, fw::ok_envelope(calls_));
        }
        if (req.path == "/__test/hold" || req.path == "/__test/release") return hold(req);
        if (req.path == "/__test/clock") return clock_.set(req.body);
        return asset(req);
    }

private:
    // Runs one command and blocks until its reply is let through. A body that does not parse is
    // answered with an error envelope under status 200, and is neither logged nor dispatched.
    HttpResponse ipc(const std::string& body) {
        auto message = fw::parse_ipc_message(body);
        if (!message) return json_response(200, fw::error_envelope(message.error().text()));
        {
            // Logged before dispatch, so a held or running command already shows in the log. The
            // fields are copied here because the message is moved away below.
            std::lock_guard lock(calls_mu_);
            calls_.push_back({{"cmd", message->cmd}, {"args", message->args}});
        }
        // The slot and its future exist before dispatch, so a reply sent from inside route_message
        // already has a place to go.
        auto slot = holds_.arrive(message->cmd);
        auto future = slot->promise.get_future();
        fw::ReplyChannel reply([this, slot](std::string text) { holds_.reply(slot, std::move(text)); });
        {
            // The dispatcher expects calls one at a time, as from the window's main thread.
            std::lock_guard lock(dispatch_mu_);
            fw::route_message(std::move(*message), std::move(reply), app_, plugins_,
                              korvane::command_dispatcher);
        }
        // Waits outside the dispatch lock; inside it, one held reply would block every later
        // command, including those that are not held.
        return json_response(200, future.get());
    }

    HttpResponse dialog_history() { return json_response(200, fw::ok_envelope(dialogs_->history())); }

    // Serves both hold and release. Hold needs a `cmd`; release without one lifts all holds, and
    // its reply carries the number of calls let go.
    HttpResponse hold(const HttpRequest& req) {
        auto doc = fw::parse_strict_json(req.body);
        if (!doc) return json_response(400, fw::error_envelope(doc.error().text()));
        if (!doc->is_object()) return json_response(400, fw::error_envelope("expected an object"));
        std::optional<std::string> cmd;
        if (auto it = doc->find("cmd"); it != doc->end()) {
            // A null `cmd` is refused here too; only a missing key means all names.
            if (!it->is_string()) return json_response(400, fw::error_envelope("cmd must be a string"));
            cmd = it->get<std::string>();
        }
        if (req.path == "/__test/hold") {
            if (!cmd) return json_response(400, fw::error_envelope("cmd is missing"));
            holds_.hold(*cmd);
            return json_response(200, fw::ok_envelope(nullptr));
        }
        return json_response(200, fw::ok_envelope(holds_.release(cmd)));
    }

    HttpResponse asset(const HttpRequest& req) {
        // Browsers send this mode when they load a document, and other modes for scripts, styles
        // and images, so fetching the parts of a page does not begin a new page load.
        if (auto mode = req.header("sec-fetch-mode"); mode && *mode == "navigate") {
            plugins_.begin_page_load();
        }
        // "/a/../b.js" is looked up as "/b.js".
        const std::string path = fw::remove_dot_segments(req.path);
        auto found = fw::resolve_asset(*assets_, path);
        if (!found) return text_response(404, "asset not found: " + path);
        HttpResponse r;
        r.content_type = found->media_type;
        // The browser enforces the policy from this header, so content it forbids fails in tests
        // as well.
        r.headers["Content-Security-Policy"] = std::string(fw::kCsp);
        r.headers["X-Content-Type-Options"] = "nosniff";
        r.body = std::move(found->bytes);
        r.head_only = req.method == "HEAD";
        return r;
    }

    fw::AppHandle app_;
    std::unique_ptr<fw::AssetSource> assets_;
    std::string token_;
    std::uint16_t port_ = 0;
    // Shared with plugins_, so the test routes reach the same dialogs as the plugins. It must stay
    // declared before plugins_, whose initializer uses it.
    std::shared_ptr<fw::ScriptedDialogs> dialogs_ = std::make_shared<fw::ScriptedDialogs>();
    // The last argument runs each task at once on the calling thread instead of queueing it.
    fw::PluginHost plugins_{dialogs_, std::make_shared<fw::RecordingLauncher>(),
                            [](fw::Task task) { task(); }};
    HoldBox holds_;
    korvane::bridge::TestClock clock_;
    std::mutex dispatch_mu_;
    std::mutex calls_mu_;
    nlohmann::json calls_ = nlohmann::json::array();  // guarded by calls_mu_
};

// Ends the process as soon as standard input reaches its end.
void exit_at_end_of_input() {
    // A separate thread, because the main one is busy serving. Input bytes are thrown away, and a
    // read interrupted by a signal is tried again.
    std::thread([] {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EINTR)) {
                std::fflush(stderr);
                ::_exit(0);
            }
        }
    }).detach();
}

// _exit may be called from a signal handler; exit may not, as it runs exit handlers and flushes
// streams.
extern "C" void on_signal(int) { ::_exit(0); }

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGTERM, on_signal);
    ::signal(SIGINT, on_signal);

    std::function<std::string()> locale;
    if (options.locale) {
        // The tag is copied into the function, which can then be called after `options` is gone.
        locale = [tag = *options.locale] { return tag; };
    } else {
        locale = [] { return fw::locale_from_language_names(glib_language_names()); };
    }
    // Held until the process ends: one process per data folder, as in the program.
    auto folder_lock = fw::FolderLock::acquire(options.data_dir);
    if (!folder_lock) {
        std::fprintf(stderr, "korvane-test-bridge: %s: %s\n", folder_lock.error().text().c_str(),
                     options.data_dir.c_str());
        return 1;
    }
    fw::AppHandle app(korvane::make_app_context(std::make_shared<BridgePaths>(options.data_dir),
                                                std::move(locale)));
    // Runs only once the folder lock is held, so a second process on the same folder ends before
    // setup.
    korvane::setup_hook(app);

    std::unique_ptr<fw::AssetSource> assets;
    if (options.assets.empty()) {
        assets = std::make_unique<fw::EmbeddedAssets>(korvane_page_assets());
    } else {
        assets = std::make_unique<fw::FolderAssets>(options.assets);
    }
    // Made anew for each run: the bridge checks requests against it, and the harness learns it
    // from the printed line.
    const std::string token = korvane::bridge::random_token("korvane-test-bridge");
    Bridge bridge(app, std::move(assets), token);

    korvane::bridge::HttpServer server;
    // bind gives an error text on failure and nothing on success, so this branch is the failure.
    if (auto error = server.bind(options.port)) {
        std::fprintf(stderr, "korvane-test-bridge: cannot listen on 127.0.0.1:%u: %s\n",
                     options.port, error->c_str());
        return 1;
    }
    // Read back from the server, since the port asked for may be 0, which leaves the choice to the
    // system.
    bridge.set_port(server.port());
    // The one line on standard output; harnesses read the port and token from it.
    std::printf("listening on http://127.0.0.1:%u token %s\n", server.port(), token.c_str());
    // Standard output is fully buffered when it is a pipe, so without the flush the harness could
    // wait for the line while the server already runs.
    std::fflush(stdout);
    // Started after the line is out; otherwise an input already at its end could stop the process
    // before it is printed.
    exit_at_end_of_input();
    // Both functions refer to `bridge`, a local of main, so it must outlive the serving.
    server.serve([&](const HttpRequest& r) { return bridge.check(r); },
                 [&](HttpRequest& r) { return bridge.handle(r); });
}
