// Whole-process memory of the host core: runs the real dispatcher and commands, as the test
// bridge does (request text parsed into a call, the reply taken as envelope text), through a
// few hundred mixed page commands from 8 concurrent clients on 8 workers, and prints the
// process's peak resident memory (VmHWM) and what it still holds at the end (VmRSS).
//
//   korvane_memory_driver [--commands N] [ENTRIES...]      (default: 0 1000 10000 50000)
//
// Each vault size runs in two fresh processes of this program: one writes the data folder
// (master-password hash and a vault of ENTRIES entries of about 500 bytes), the next one
// measures, so the seeding never counts. When 0 is among the sizes, the last line gives the
// peak's growth per 1,000 entries at each other size. VmRSS is read half a second after the last reply.
// Never run by CI. bench/build-against.sh builds this driver against another checkout, for
// figures before and after a change in one run.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/call.h"
#include "korvane/fw/ipc.h"
#include "korvane/fw/worker_pool.h"
#include "lib/dispatcher.h"
#include "lib/setup.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace korvane;

constexpr const char* kPassword = "correct horse battery staple";
constexpr int kClients = 8;
constexpr std::size_t kWorkers = 8;

std::string status_field(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name, 0) == 0)
            return line.substr(line.find_first_not_of(" \t", std::strlen(name)));
    }
    return "?";
}

double status_mib(const char* name) {
    return std::strtod(status_field(name).c_str(), nullptr) / 1024.0;
}

// One entry of about 500 bytes of compact JSON, as the page stores it.
std::string entry_json(std::size_t i) {
    const std::string n = std::to_string(i);
    return R"({"createdAt":"2026-12-14T15:30:05.123456700+00:00","dataType":"password","description":"Work account )" +
           n + R"(","groupId":null,"id":"6f1c2a4e-8d3b-4c5a-9e7f-)" +
           std::to_string(100000000000 + i) +
           R"(","notes":"Recovery codes are kept in the safe; rotate every ninety days.","password":"Q7!vR2#kLp9@zX4m)" +
           n + R"(","title":"Example login )" + n +
           R"(","type":"password","updatedAt":"2026-12-15T09:12:44.500000000+00:00","url":"https://login.example)" +
           n + R"(.com/session","usageCount":)" + std::to_string(i % 17) + R"(,"username":"user)" +
           n + R"(@example.com","website":"https://login.example)" + n + R"(.com"})";
}

struct Core {
    explicit Core(const fs::path& root) {
        auto paths =
            std::make_shared<fw::FixedPathResolver>(root / "data", root / "config", root / "cache");
        auto context = make_app_context(paths, nullptr);
        context->pool = std::make_shared<fw::WorkerPool>(kWorkers);
        app = fw::AppHandle(context);
        setup_hook(app);
    }

    // The request text goes through the bridge's own parsing; the reply is the envelope text.
    std::string call(const std::string& request) {
        auto message = fw::parse_ipc_message(request);
        if (!message) return "parse: " + message.error().text();
        std::promise<std::string> reply;
        auto future = reply.get_future();
        fw::Call c{
            std::move(message->cmd), std::move(message->args),
            fw::ReplyChannel([&reply](std::string text) { reply.set_value(std::move(text)); }),
            "main", app};
        {
            std::lock_guard lock(dispatch);
            if (!command_dispatcher(c)) return "not found";
        }
        return future.get();
    }

    fw::AppHandle app;
    std::mutex dispatch;
};

bool ok(const std::string& envelope) { return envelope.rfind(R"({"ok":true)", 0) == 0; }

// A change of an id that a small vault does not hold is an answer, not a failure.
bool answered(const std::string& envelope) {
    return ok(envelope) || envelope == R"({"ok":false,"error":"entry_not_found"})";
}

int seed(const fs::path& root, std::size_t entries) {
    Core core(root);
    if (!ok(core.call(R"({"cmd":"setup_master_password","args":{"password":")" +
                      std::string(kPassword) + "\"}}"))) {
        return 1;
    }
    std::string list = "[";
    for (std::size_t i = 0; i < entries; ++i) {
        if (i) list += ',';
        list += entry_json(i);
    }
    list += ']';
    const std::string reply = core.call(R"({"cmd":"save_passwords","args":{"masterPassword":")" +
                                        std::string(kPassword) + R"(","passwords":)" + list + "}}");
    return ok(reply) ? 0 : 1;
}

// The page's everyday mix: mostly reads of the whole list, then single-entry changes, groups,
// settings and small commands.
std::string mixed_request(std::size_t k, std::size_t entries) {
    const std::string pw = std::string(R"("masterPassword":")") + kPassword + "\"";
    const std::string id = "\"6f1c2a4e-8d3b-4c5a-9e7f-" +
                           std::to_string(100000000000 + (entries ? (k * 7919) % entries : 0)) +
                           "\"";
    switch (k % 20) {
        case 0:
        case 1:
        case 2:
        case 3:
            return R"({"cmd":"load_passwords","args":{)" + pw + "}}";
        case 4:
        case 5:
            return R"({"cmd":"search_passwords","args":{"keyword":"example)" +
                   std::to_string(k % 97) + R"(",)" + pw + "}}";
        case 6:
        case 7:
            return R"({"cmd":"password_statistics","args":{)" + pw + "}}";
        case 8:
            return R"({"cmd":"add_password","args":{"password":)" + entry_json(900000 + k) + "," +
                   pw + "}}";
        case 9:
            return R"({"cmd":"update_password","args":{"id":)" + id +
                   R"(,"password":{"notes":"changed )" + std::to_string(k) + R"("},)" + pw + "}}";
        case 10:
            return R"({"cmd":"increment_usage_count","args":{"id":)" + id + "," + pw + "}}";
        case 11:
            return R"({"cmd":"move_passwords_to_group","args":{"passwordIds":[)" + id +
                   R"(],"groupId":"g1",)" + pw + "}}";
        case 12:
            return R"({"cmd":"create_backup","args":{"backupPassword":"backup password",)" + pw +
                   "}}";
        case 13:
            return R"({"cmd":"get_groups","args":{}})";
        case 14:
            return R"({"cmd":"add_group","args":{"name":"Group )" + std::to_string(k) +
                   R"(","color":"#3366ff","icon":"folder","iconColor":"#ffffff"}})";
        case 15:
            return R"({"cmd":"get_settings","args":{}})";
        case 16:
            return R"({"cmd":"generate_password","args":{"length":24,"includeUppercase":true,"includeNumbers":true,"includeSymbols":true}})";
        case 17:
            return R"({"cmd":"get_encrypted_vault","args":{}})";
        case 18:
            return R"({"cmd":"get_system_locale","args":{}})";
        default:
            return R"({"cmd":"get_app_info","args":{}})";
    }
}

int measure(const fs::path& root, std::size_t entries, std::size_t commands) {
    Core core(root);
    if (!ok(core.call(R"({"cmd":"verify_master_password","args":{"password":")" +
                      std::string(kPassword) + "\"}}"))) {
        std::fprintf(stderr, "unlock failed\n");
        return 1;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            for (std::size_t k; (k = next.fetch_add(1)) < commands;) {
                const std::string reply = core.call(mixed_request(k, entries));
                if (!answered(reply)) {
                    if (failed.fetch_add(1) == 0) {
                        std::fprintf(stderr, "failed: %.200s\n", reply.c_str());
                    }
                }
            }
        });
    }
    for (auto& t : clients) t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The last reply can arrive before its worker has finished; what the process still holds
    // is read once the workers are idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("%zu %.1f %.1f %.1f %zu\n", entries, status_mib("VmHWM:"), status_mib("VmRSS:"),
                seconds, failed.load());
    return 0;
}

int run_self(const std::vector<std::string>& args, std::string* out) {
    std::vector<char*> argv;
    std::string self = fs::read_symlink("/proc/self/exe").string();
    argv.push_back(self.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    pid_t pid;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        return -1;
    }
    char buffer[512];
    for (ssize_t n; (n = read(pipefd[0], buffer, sizeof buffer)) > 0;) {
        if (out) out->append(buffer, static_cast<std::size_t>(n));
    }
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && (args[0] == "--seed-into" || args[0] == "--measure-in")) {
        const std::size_t entries = std::stoul(args[2]);
        if (args[0] == "--seed-into") return seed(args[1], entries);
        return measure(args[1], entries, std::stoul(std::getenv("KORVANE_DRIVER_COMMANDS")));
    }
    std::string commands = "300";
    std::vector<std::string> sizes;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--commands" && i + 1 < args.size()) {
            commands = args[++i];
        } else {
            sizes.push_back(args[i]);
        }
    }
    if (sizes.empty()) sizes = {"0", "1000", "10000", "50000"};
    setenv("KORVANE_DRIVER_COMMANDS", commands.c_str(), 1);

    std::printf("%8s %12s %12s %9s %7s  (%s mixed commands, %d clients, %zu workers)\n", "entries",
                "VmHWM MiB", "VmRSS MiB", "seconds", "failed", commands.c_str(), kClients,
                kWorkers);
    std::fflush(stdout);
    double empty_hwm = -1;
    std::vector<std::pair<std::size_t, double>> slopes;
    for (const auto& size : sizes) {
        char pattern[] = "/tmp/korvane-memory-XXXXXX";
        const char* root = mkdtemp(pattern);
        if (!root) return 1;
        std::string row;
        if (run_self({"--seed-into", root, size}, nullptr) != 0 ||
            run_self({"--measure-in", root, size}, &row) != 0) {
            std::fprintf(stderr, "the run at %s entries failed\n", size.c_str());
            fs::remove_all(root);
            return 1;
        }
        fs::remove_all(root);
        std::size_t e = 0, failed = 0;
        double hwm = 0, rss = 0, seconds = 0;
        if (std::sscanf(row.c_str(), "%zu %lf %lf %lf %zu", &e, &hwm, &rss, &seconds, &failed) !=
            5) {
            std::fprintf(stderr, "unexpected output: %s\n", row.c_str());
            return 1;
        }
        std::printf("%8zu %12.1f %12.1f %9.1f %7zu\n", e, hwm, rss, seconds, failed);
        std::fflush(stdout);
        if (e == 0) {
            empty_hwm = hwm;
        } else if (empty_hwm >= 0) {
            slopes.emplace_back(e, (hwm - empty_hwm) / static_cast<double>(e) * 1000.0);
        }
    }
    // The growth of the peak with the vault: (VmHWM at N - VmHWM at 0) / N * 1,000.
    if (!slopes.empty()) {
        std::printf("VmHWM MiB per 1,000 entries over the empty vault:");
        for (const auto& [e, slope] : slopes) std::printf("  %zu: %.2f", e, slope);
        std::printf("\n");
    }
    return 0;
}
