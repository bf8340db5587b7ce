// One vault key derivation alone (Argon2id, 19 MiB, 2 passes), in three settings:
//   Warm       back to back on one thread, the best case;
//   FreshThread on a thread that never ran anything before (the first command of a worker);
//   InService  on a worker of a long-running core, right after every worker loaded a vault of
//              2,000 entries, as a derivation meets it between the page's commands.
// ReferenceWarm is the reference library's own Argon2id with its default allocation, the
// derivation the program used before, for the ratio in the same run.
// Each reports the wall time of the derivation and, as thread_cpu_ms, the CPU time of the
// thread that ran it (page faults included), which a loaded machine disturbs less.
#include <argon2.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/worker_pool.h"
#include "lib/setup.h"
#include "model/app_state.h"
#include "service/password.h"
#include "util/crypto.h"

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "master password";
constexpr const char* kSalt = "0123456789abcdef";

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Times `f` on the calling thread.
template <class F>
Timing timed(F f) {
    const double cpu = thread_cpu_seconds();
    const auto start = Clock::now();
    f();
    return {seconds_since(start), thread_cpu_seconds() - cpu};
}

// Sets the iteration's time and adds its CPU time to the thread_cpu_ms average.
void record(benchmark::State& s, Timing t, double& cpu_total) {
    s.SetIterationTime(t.wall);
    cpu_total += t.cpu;
}

void report_cpu(benchmark::State& s, double cpu_total) {
    s.counters["thread_cpu_ms"] = 1e3 * cpu_total / static_cast<double>(s.iterations());
}

void derive_or_abort() {
    auto key = derive_key(kPassword, kSalt);
    if (!key) std::abort();
    benchmark::DoNotOptimize(key);
}

void BM_DeriveKeyWarm(benchmark::State& s) {
    derive_or_abort();
    double cpu = 0;
    for (auto _ : s) record(s, timed(derive_or_abort), cpu);
    report_cpu(s, cpu);
}
BENCHMARK(BM_DeriveKeyWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DeriveKeyFreshThread(benchmark::State& s) {
    double cpu = 0;
    for (auto _ : s) {
        Timing t;
        std::thread([&t] { t = timed(derive_or_abort); }).join();
        record(s, t, cpu);
    }
    report_cpu(s, cpu);
}
BENCHMARK(BM_DeriveKeyFreshThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A core with 8 workers and a saved vault.
struct Service {
    explicit Service(std::size_t entries) {
        char pattern[] = "/tmp/korvane-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        auto paths =
            std::make_shared<fw::FixedPathResolver>(root / "data", root / "config", root / "cache");
        auto context = make_app_context(paths, nullptr);
        context->pool = std::make_shared<fw::WorkerPool>(kWorkers);
        app = fw::AppHandle(context);
        state = app.state<AppState>();
        state->is_authenticated.set(true);
        nlohmann::json list = nlohmann::json::array();
        for (std::size_t i = 0; i < entries; ++i) {
            const std::string n = std::to_string(i);
            list.push_back({{"id", "6f1c2a4e-8d3b-4c5a-9e7f-" + std::to_string(100000000000 + i)},
                            {"website", "https://login.example" + n + ".com"},
                            {"username", "user" + n + "@example.com"},
                            {"password", "Q7!vR2#kLp9@zX4m" + n},
                            {"notes", std::string(180, 'n')},
                            {"type", "password"},
                            {"dataType", "password"},
                            {"groupId", nullptr},
                            {"usageCount", i % 17},
                            {"createdAt", "2026-12-14T15:30:05.123456700+00:00"},
                            {"updatedAt", "2026-12-14T15:30:05.123456700+00:00"}});
        }
        if (!save_password_entries(app, *state, list, kPassword)) std::abort();
    }
    ~Service() { std::filesystem::remove_all(root); }

    // Runs `task` on one worker and waits for it.
    template <class F>
    auto on_worker(F task) {
        std::packaged_task<decltype(task())()> packaged(std::move(task));
        auto done = packaged.get_future();
        app.pool().spawn([&packaged] { packaged(); });
        return done.get();
    }

    static constexpr std::size_t kWorkers = 8;
    std::filesystem::path root;
    fw::AppHandle app;
    std::shared_ptr<AppState> state;
};

void BM_DeriveKeyInService(benchmark::State& s) {
    Service service(2000);
    double cpu = 0;
    for (auto _ : s) {
        s.PauseTiming();
        std::vector<std::future<void>> loads;
        for (std::size_t w = 0; w < Service::kWorkers; ++w) {
            auto load = std::make_shared<std::packaged_task<void()>>([&service] {
                auto loaded = load_password_entries(service.app, *service.state, kPassword);
                if (!loaded || loaded->size() != 2000) std::abort();
            });
            loads.push_back(load->get_future());
            service.app.pool().spawn([load] { (*load)(); });
        }
        for (auto& f : loads) f.get();
        s.ResumeTiming();
        record(s, service.on_worker([] { return timed(derive_or_abort); }), cpu);
    }
    report_cpu(s, cpu);
}
BENCHMARK(BM_DeriveKeyInService)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

void reference_or_abort() {
    unsigned char key[32];
    if (argon2_hash(2, 19456, 1, kPassword, 15, kSalt, 16, key, sizeof key, nullptr, 0, Argon2_id,
                    ARGON2_VERSION_13) != ARGON2_OK) {
        std::abort();
    }
    benchmark::DoNotOptimize(key);
}

void BM_ReferenceArgon2idWarm(benchmark::State& s) {
    reference_or_abort();
    double cpu = 0;
    for (auto _ : s) record(s, timed(reference_or_abort), cpu);
    report_cpu(s, cpu);
}
BENCHMARK(BM_ReferenceArgon2idWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
