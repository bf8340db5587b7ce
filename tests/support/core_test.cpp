/*
 * Points the process environment into a fresh temporary folder, builds an application handle over
 * it and sends commands through the dispatcher. The fixture sets its variables before it creates
 * the context, so code that reads them during setup already sees the test folders. Teardown
 * follows the reverse of the member order: state and handle are released first, then the old
 * environment returns, and the folder is deleted last.
 */
#include "support/core_test.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>

#include "korvane/fw/call.h"
#include "korvane/fw/envelope.h"
#include "korvane/fw/strict_json.h"
#include "lib/dispatcher.h"
#include "lib/setup.h"

namespace korvane::testing {
namespace fs = std::filesystem;

ScopedEnv::~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

void ScopedEnv::set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first set of a name saves its old value. If HOME is /a and is set to /b, then /c,
    // the destructor still restores /a.
    if (!saved_.count(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

TempFolder::TempFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string
    // and path_ is taken from it afterwards.
    std::string pattern = (fs::temp_directory_path() / "korvane-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    fs::remove_all(path_, ec);
}

CoreTest::CoreTest() {
    const fs::path root = temp_.path();
    env_.set("XDG_DATA_HOME", (root / "data").string());
    env_.set("XDG_CONFIG_HOME", (root / "config").string());
    env_.set("XDG_CACHE_HOME", (root / "cache").string());
    env_.set("HOME", (root / "home").string());
    env_.set("LANG", "en_US.UTF-8");
    // These variables can take precedence over LANG, so they are unset to keep the developer's
    // locale out of the tests.
    env_.set("LANGUAGE", std::nullopt);
    env_.set("LC_ALL", std::nullopt);
    env_.set("LC_MESSAGES", std::nullopt);
    auto paths = std::make_shared<fw::FixedPathResolver>(root / "data" / fw::kAppIdentifier,
                                                         root / "config" / fw::kAppIdentifier,
                                                         root / "cache" / fw::kAppIdentifier);
    auto context = make_app_context(paths, nullptr);
    app = fw::AppHandle(context);
    state_ = app.state<AppState>();
}

CoreTest::~CoreTest() = default;

fs::path CoreTest::data_dir() const { return *app.app_data_dir(); }
fs::path CoreTest::config_dir() const { return *app.app_config_dir(); }

std::string CoreTest::call(const std::string& cmd, nlohmann::json args) {
    std::promise<std::string> reply;
    auto future = reply.get_future();
    fw::Call c{cmd, std::move(args),
               fw::ReplyChannel([&reply](std::string text) { reply.set_value(std::move(text)); }),
               "main", app};
    if (!command_dispatcher(c)) {
        c.reply.send(fw::Error(fw::command_not_found_text(cmd)));
    }
    // Blocks until the reply callback has run, which also keeps the promise it captured by
    // reference alive until then. A command that is taken but does not reply would hang the test
    // here.
    return future.get();
}

nlohmann::json CoreTest::call_json(const std::string& cmd, nlohmann::json args) {
    return *fw::parse_strict_json(call(cmd, std::move(args)));
}

void CoreTest::write_data(const std::string& name, const std::string& bytes) {
    fs::create_directories(data_dir());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before a following read.
    std::ofstream(data_dir() / name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string CoreTest::read_data(const std::string& name) const {
    // A missing file reads as an empty string; data_exists tells it apart from an empty file.
    std::ifstream in(data_dir() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool CoreTest::data_exists(const std::string& name) const { return fs::exists(data_dir() / name); }

}  // namespace korvane::testing
