// The password generator and one-time codes: a 16- and a 4096-character password from the
// 88-character list (one 64-bit ChaCha12 draw per character in the common case), the ChaCha12
// stream itself, and one RFC 6238 code.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "service/mfa.h"
#include "util/chacha.h"
#include "util/crypto.h"

namespace {

void BM_GeneratePassword(benchmark::State& state) {
    const auto length = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        auto password = korvane::generate_password_chars(length, true, true, true);
        benchmark::DoNotOptimize(password);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GeneratePassword)->Arg(16)->Arg(4096);

void BM_ChaCha12Stream(benchmark::State& state) {
    std::array<std::uint8_t, 4096> out{};
    for (auto _ : state) {
        auto filled = korvane::thread_rng().fill(out);
        benchmark::DoNotOptimize(filled);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_ChaCha12Stream);

void BM_Totp(benchmark::State& state) {
    for (auto _ : state) {
        auto code = korvane::totp_at("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", 1234567890);
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(BM_Totp);

}  // namespace
