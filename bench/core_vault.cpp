// Vault cost: one Argon2id derivation alone, and the entry-list load and save at several
// sizes, reported as the time beyond their one key derivation each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "korvane/fw/data_protection.h"
#include "korvane/fw/worker_pool.h"
#include "lib/setup.h"
#include "service/password.h"
#include "util/crypto.h"
#include "vault_fixture.h"

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Median of a few derivations, measured once and subtracted from each load and save.
double kdf_seconds() {
    static const double median = [] {
        std::vector<double> runs;
        for (int i = 0; i < 7; ++i) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(derive_key("master password", "0123456789abcdef"));
            runs.push_back(seconds_since(start));
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }();
    return median;
}

using bench::Vault;

void BM_KeyDerivation(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(derive_key("master password", "0123456789abcdef"));
}
BENCHMARK(BM_KeyDerivation)->Unit(benchmark::kMillisecond)->Iterations(20);

// Times `op` per iteration and reports what it takes beyond one key derivation.
template <class Op>
void beyond_kdf(benchmark::State& s, Op op) {
    const double kdf = kdf_seconds();
    for (auto _ : s) {
        const auto start = Clock::now();
        op();
        s.SetIterationTime(std::max(0.0, seconds_since(start) - kdf));
    }
}

void BM_LoadBeyondKdf(benchmark::State& s) {
    Vault vault(s.range(0));
    beyond_kdf(s, [&] {
        auto loaded = load_password_entries(vault.app, *vault.state, "master password");
        if (!loaded || loaded->size() != static_cast<std::size_t>(s.range(0))) std::abort();
    });
    s.counters["file_bytes"] =
        static_cast<double>(std::filesystem::file_size(vault.root / "data" / "passwords.enc"));
}
BENCHMARK(BM_LoadBeyondKdf)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_SaveBeyondKdf(benchmark::State& s) {
    Vault vault(s.range(0));
    beyond_kdf(s, [&] {
        if (!save_password_entries(vault.app, *vault.state, vault.entries, "master password")) {
            std::abort();
        }
    });
}
BENCHMARK(BM_SaveBeyondKdf)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
