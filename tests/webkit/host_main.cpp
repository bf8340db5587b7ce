// korvane-webkit-host: the real window program, built for WebDriver. It is the shipped
// program's window, page and core with the test seams of the bridge: the window accepts
// automation from WebKitWebDriver, dialogs are scripted and the core's clock can be fixed.
// Never installed.
//
//   korvane-webkit-host --control-file PATH [--mock-capture]
//
// With --mock-capture WebKit's mock camera and screen stand in for the devices.
// The data folder is the XDG one, so the harness points HOME and the XDG folders at a
// temporary home. Once the window is up the program writes one line to PATH,
// "listening on http://127.0.0.1:PORT token TOKEN", for its loopback control endpoints, and
// a second one, "pid PID":
//   POST /__test/dialog  {"kind":"open"|"save"|"message","answer":A}
//   GET  /__test/dialog  every dialog so far, {"kind","args","answer"}
//   POST /__test/clock   {"unixSeconds": N | null}
#include <glib.h>
#include <signal.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app_config.h"
#include "http_server.h"
#include "korvane/fw/asset_table.h"
#include "korvane/fw/builder.h"
#include "korvane/fw/dialog.h"
#include "korvane/fw/envelope.h"
#include "korvane/fw/shell.h"
#include "lib/dispatcher.h"
#include "lib/app_builder.h"
#include "lib/setup.h"
#include "model/app_state.h"
#include "test_control.h"

namespace fw = korvane::fw;
using korvane::bridge::HttpRequest;
using korvane::bridge::HttpResponse;
using korvane::bridge::json_response;
using korvane::bridge::text_response;

namespace {

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr, "korvane-webkit-host: %s\nusage: korvane-webkit-host --control-file PATH [--mock-capture]\n",
                 message);
    std::exit(2);
}

// The window answers dialogs on the main thread (a permission prompt finishes a WebKit
// request from its answer), while answers arrive on a control connection's thread.
class MainThreadDialogs final : public fw::DialogProvider {
public:
    explicit MainThreadDialogs(std::shared_ptr<fw::ScriptedDialogs> scripted)
        : scripted_(std::move(scripted)) {}

    void show(const fw::DialogRequest& request, fw::DialogDone done) override {
        scripted_->show(request, [done = std::move(done)](nlohmann::json answer) mutable {
            struct Pending {
                fw::DialogDone done;
                nlohmann::json answer;
            };
            g_main_context_invoke_full(
                nullptr, G_PRIORITY_DEFAULT,
                [](gpointer data) -> gboolean {
                    auto* p = static_cast<Pending*>(data);
                    p->done(std::move(p->answer));
                    return G_SOURCE_REMOVE;
                },
                new Pending{std::move(done), std::move(answer)},
                [](gpointer data) { delete static_cast<Pending*>(data); });
        });
    }

private:
    std::shared_ptr<fw::ScriptedDialogs> scripted_;
};

class Control {
public:
    Control(std::shared_ptr<fw::ScriptedDialogs> dialogs, std::string token)
        : dialogs_(std::move(dialogs)), token_(std::move(token)) {}

    void set_port(std::uint16_t port) { port_ = port; }

    std::optional<HttpResponse> check(const HttpRequest& req) const {
        if (!req.path.starts_with("/__test/")) return text_response(404, "not found");
        return korvane::bridge::admit(req, port_, token_);
    }

    HttpResponse handle(HttpRequest& req) {
        if (req.path == "/__test/dialog") {
            if (req.method == "GET") return json_response(200, fw::ok_envelope(dialogs_->history()));
            return korvane::bridge::answer_dialog(*dialogs_, req.body);
        }
        if (req.path == "/__test/clock") return clock_.set(req.body);
        return text_response(404, "not found");
    }

private:
    std::shared_ptr<fw::ScriptedDialogs> dialogs_;
    std::string token_;
    std::uint16_t port_ = 0;
    korvane::bridge::TestClock clock_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string control_file;
    bool mock_capture = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--control-file" && i + 1 < argc) {
            control_file = argv[++i];
        } else if (arg == "--mock-capture") {
            mock_capture = true;
        } else if (arg != "--automation") {  // WebKitWebDriver may add it
            usage(("unknown option " + arg).c_str());
        }
    }
    if (control_file.empty()) usage("--control-file is required");
    ::signal(SIGPIPE, SIG_IGN);

    auto scripted = std::make_shared<fw::ScriptedDialogs>();
    const std::string token = korvane::bridge::random_token("korvane-webkit-host");
    auto control = std::make_shared<Control>(scripted, token);
    auto server = std::make_shared<korvane::bridge::HttpServer>();
    if (auto error = server->bind(0)) {
        std::fprintf(stderr, "korvane-webkit-host: cannot listen: %s\n", error->c_str());
        return 1;
    }
    control->set_port(server->port());

    fw::Builder builder;
    korvane::configure_builder(builder)
        .dialogs(std::make_shared<MainThreadDialogs>(scripted))
        .launcher(std::make_shared<fw::RecordingLauncher>())
        .allow_automation()
        .on_started([=](WebKitWebView* view) {
            // WebDriver ends a session by closing its window: end the program as the
            // window's close button does.
            g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer) {
                                 std::fflush(stdout);
                                 std::fflush(stderr);
                                 _exit(0);
                             }),
                             nullptr);
            std::thread([=] {
                server->serve([&](const HttpRequest& r) { return control->check(r); },
                              [&](HttpRequest& r) { return control->handle(r); });
            }).detach();
            // Written whole under another name first, so the harness never reads half a line.
            const std::string part = control_file + ".part";
            std::ofstream(part) << "listening on http://127.0.0.1:" << server->port() << " token "
                                << token << "\npid " << ::getpid() << "\n";
            std::filesystem::rename(part, control_file);
        });
    if (mock_capture) builder.mock_capture_devices();
    fw::GeneratedContext context = fw::build_context_on_thread(
        [] { return korvane::config::generated_context(korvane_page_assets()); });
    const fw::Error error = builder.run(std::move(context));
    std::fprintf(stderr, "korvane-webkit-host: running the application failed: %s\n",
                 error.text().c_str());
    return 101;
}
