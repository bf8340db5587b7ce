// One vault key derivation alone (Argon2id, 19 MiB, 2 passes), in three settings:
//   Warm       back to back on one thread, the best case;
//   FreshThread on a thread that never ran anything before (the first command of a worker);
//   InService  on a worker of a long-running core, right after every worker loaded a vault of
//              2,000 entries, as a derivation meets it between the page's commands.
// The program keeps one work area, faulted in once, for all its derivations. The Reference
// rows run the same library's Argon2id with the other ways to place the area, for the ratios
// in the same run: its default allocation (ReferenceWarm), one buffer faulted in once and kept
// (ReferencePrefaulted, the program's way without its turns), and a mapping populated for the
// call and unmapped after it (ReferencePopulated, what the program did before it kept one).
// Each reports the wall time of the derivation and, as thread_cpu_ms, the CPU time of the
// thread that ran it (page faults included), which a loaded machine disturbs less.
// InServiceOverWarm runs the two in pairs for the ratio of a derivation in service to a warm one.
#include <argon2.h>
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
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
#include "vault_fixture.h"

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = bench::kVaultPassword;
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

// `derive` back to back on the benchmark's thread, after one untimed call.
void warm(benchmark::State& s, void (*derive)()) {
    derive();
    double cpu = 0;
    for (auto _ : s) record(s, timed(derive), cpu);
    report_cpu(s, cpu);
}

void BM_DeriveKeyWarm(benchmark::State& s) { warm(s, derive_or_abort); }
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

constexpr std::size_t kWorkers = 8;

// Runs `task` on one of the core's workers and waits for it.
template <class F>
auto on_worker(bench::Vault& vault, F task) {
    std::packaged_task<decltype(task())()> packaged(std::move(task));
    auto done = packaged.get_future();
    vault.app.pool().spawn([&packaged] { packaged(); });
    return done.get();
}

// Lets each of the core's workers load the vault of 2,000 entries, and waits for them.
void load_on_every_worker(bench::Vault& vault) {
    std::vector<std::future<void>> loads;
    for (std::size_t w = 0; w < kWorkers; ++w) {
        auto load = std::make_shared<std::packaged_task<void()>>([&vault] {
            auto loaded = load_password_entries(vault.app, *vault.state, kPassword);
            if (!loaded || loaded->size() != 2000) std::abort();
        });
        loads.push_back(load->get_future());
        vault.app.pool().spawn([load] { (*load)(); });
    }
    for (auto& f : loads) f.get();
}

void BM_DeriveKeyInService(benchmark::State& s) {
    bench::Vault vault(2000, kWorkers);
    double cpu = 0;
    for (auto _ : s) {
        s.PauseTiming();
        load_on_every_worker(vault);
        s.ResumeTiming();
        record(s, on_worker(vault, [] { return timed(derive_or_abort); }), cpu);
    }
    report_cpu(s, cpu);
}
BENCHMARK(BM_DeriveKeyInService)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

double median_of(std::vector<double> xs) {
    std::sort(xs.begin(), xs.end());
    const std::size_t n = xs.size();
    return n % 2 == 1 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2;
}

// InService and Warm in pairs: each iteration times a warm derivation on the benchmark's
// thread (right after another one), then lets every worker load the vault and times one
// derivation on a worker. A loaded machine drifts between two separate rows; within a pair
// both calls meet the same machine. Reports the medians and the median of the pairs' ratios.
void BM_DeriveKeyInServiceOverWarm(benchmark::State& s) {
    bench::Vault vault(2000, kWorkers);
    std::vector<double> warm_ms, service_ms, ratios;
    for (auto _ : s) {
        derive_or_abort();
        const Timing warm_call = timed(derive_or_abort);
        load_on_every_worker(vault);
        const Timing service_call = on_worker(vault, [] { return timed(derive_or_abort); });
        s.SetIterationTime(service_call.wall);
        warm_ms.push_back(1e3 * warm_call.wall);
        service_ms.push_back(1e3 * service_call.wall);
        ratios.push_back(service_call.wall / warm_call.wall);
    }
    s.counters["warm_ms"] = median_of(warm_ms);
    s.counters["in_service_ms"] = median_of(service_ms);
    s.counters["ratio"] = median_of(ratios);
}
BENCHMARK(BM_DeriveKeyInServiceOverWarm)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(16);

void reference_or_abort() {
    unsigned char key[32];
    if (argon2_hash(2, 19456, 1, kPassword, 15, kSalt, 16, key, sizeof key, nullptr, 0, Argon2_id,
                    ARGON2_VERSION_13) != ARGON2_OK) {
        std::abort();
    }
    benchmark::DoNotOptimize(key);
}

void BM_ReferenceArgon2idWarm(benchmark::State& s) { warm(s, reference_or_abort); }
BENCHMARK(BM_ReferenceArgon2idWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

constexpr std::size_t kWorkAreaBytes = std::size_t{19456} * 1024;

int prefaulted_area(std::uint8_t** memory, std::size_t bytes) {
    static void* const area = mmap(nullptr, kWorkAreaBytes, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (bytes != kWorkAreaBytes || area == MAP_FAILED) return ARGON2_MEMORY_ALLOCATION_ERROR;
    *memory = static_cast<std::uint8_t*>(area);
    return ARGON2_OK;
}

void keep_area(std::uint8_t*, std::size_t) {}

int populated_area(std::uint8_t** memory, std::size_t bytes) {
    void* area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (area == MAP_FAILED) return ARGON2_MEMORY_ALLOCATION_ERROR;
    *memory = static_cast<std::uint8_t*>(area);
    return ARGON2_OK;
}

void unmap_area(std::uint8_t* memory, std::size_t bytes) { munmap(memory, bytes); }

template <allocate_fptr Allocate, deallocate_fptr Free>
void reference_with_area() {
    unsigned char key[32];
    argon2_context c{};
    c.out = key;
    c.outlen = sizeof key;
    c.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(kPassword));
    c.pwdlen = 15;
    c.salt = reinterpret_cast<std::uint8_t*>(const_cast<char*>(kSalt));
    c.saltlen = 16;
    c.t_cost = 2;
    c.m_cost = 19456;
    c.lanes = 1;
    c.threads = 1;
    c.version = ARGON2_VERSION_13;
    c.allocate_cbk = Allocate;
    c.free_cbk = Free;
    if (argon2_ctx(&c, Argon2_id) != ARGON2_OK) std::abort();
    benchmark::DoNotOptimize(key);
}

void BM_ReferenceArgon2idPrefaulted(benchmark::State& s) {
    warm(s, reference_with_area<prefaulted_area, keep_area>);
}
BENCHMARK(BM_ReferenceArgon2idPrefaulted)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_ReferenceArgon2idPopulated(benchmark::State& s) {
    warm(s, reference_with_area<populated_area, unmap_area>);
}
BENCHMARK(BM_ReferenceArgon2idPopulated)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
