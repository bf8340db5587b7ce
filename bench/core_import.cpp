// Import analysis and merge against a 10,000-entry vault, for 1,000 to 100,000 incoming entries
// with none, half or all of them sharing an identity with a stored entry. Both are pure, so the
// time is all beyond key derivation. "extra_heap_MiB" is the peak of heap bytes allocated by
// the measured code on top of its inputs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "service/import_export/analysis.h"
#include "service/import_export/merge.h"

namespace {

using nlohmann::json;

constexpr std::size_t kVaultSize = 10'000;

// About 400 bytes of JSON, shaped like an entry the page stores.
json make_entry(const std::string& id, const std::string& site, const std::string& user,
                const char* updated_at) {
    return json{{"id", id},
                {"type", "password"},
                {"dataType", "password"},
                {"website", site},
                {"username", user},
                {"url", "https://" + site + "/login"},
                {"password", "Xk9$mQ2#vL7!pR4@wN6&zT1^"},
                {"notes", std::string(160, 'n')},
                {"groupId", nullptr},
                {"usageCount", 3},
                {"createdAt", "2024-01-01T10:00:00.123456700+00:00"},
                {"updatedAt", updated_at}};
}

std::vector<json> make_vault() {
    std::vector<json> vault;
    vault.reserve(kVaultSize);
    for (std::size_t i = 0; i < kVaultSize; ++i) {
        vault.push_back(make_entry("00000000-0000-4000-8000-" + std::to_string(100000000000 + i),
                                   "site" + std::to_string(i) + ".example",
                                   "user" + std::to_string(i),
                                   "2024-06-01T10:00:00.123456700+00:00"));
    }
    return vault;
}

// The first `overlap_percent` of the incoming entries take stored identities (cycling through
// the vault); every second one is newer than its stored namesake.
std::vector<json> make_incoming(std::size_t count, std::size_t overlap_percent) {
    std::vector<json> incoming;
    incoming.reserve(count);
    const std::size_t overlapping = count * overlap_percent / 100;
    for (std::size_t i = 0; i < count; ++i) {
        const char* time = i % 2 == 0 ? "2025-01-01T10:00:00+00:00" : "2023-01-01T10:00:00+00:00";
        std::string id = "10000000-0000-4000-8000-" + std::to_string(100000000000 + i);
        if (i < overlapping) {
            std::size_t v = i % kVaultSize;
            incoming.push_back(make_entry(id, "site" + std::to_string(v) + ".example",
                                          "user" + std::to_string(v), time));
        } else {
            incoming.push_back(make_entry(id, "new" + std::to_string(i) + ".example",
                                          "user" + std::to_string(i), time));
        }
    }
    return incoming;
}

// One decision per conflicting entry, cycling through the three the page sends.
korvane::ImportResolution decisions_for(const std::vector<json>& incoming,
                                        std::size_t overlap_percent) {
    korvane::ImportResolution resolution{"update", {}};
    const std::size_t overlapping = incoming.size() * overlap_percent / 100;
    static const char* const kChoices[] = {"replace", "keep", "both"};
    for (std::size_t i = 0; i < overlapping; ++i) {
        resolution.conflicts[incoming[i]["id"].get<std::string>()] = kChoices[i % 3];
    }
    return resolution;
}

// Runs `work` on fresh copies of the vault and the incoming entries, timing only `work`, and
// reports the peak of heap bytes it allocated on top of those copies. `work` returns what it
// built, which is freed outside the timing. One untimed run first lets the heap grow to its
// working size, so the figures do not depend on how fast the kernel hands out fresh pages.
template <class Work>
void measure(benchmark::State& state, const std::vector<json>& vault,
             const std::vector<json>& incoming, Work work) {
    { auto warm_up = work(vault, incoming); }
    std::size_t extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<json> stored_copy = vault;
        std::vector<json> incoming_copy = incoming;
        const std::size_t baseline = korvane::bench::heap_in_use();
        korvane::bench::reset_heap_peak();
        state.ResumeTiming();

        auto built = work(std::move(stored_copy), std::move(incoming_copy));
        benchmark::DoNotOptimize(built);

        state.PauseTiming();
        extra = std::max(extra, korvane::bench::heap_peak() - baseline);
        { auto freed = std::move(built); }
        state.ResumeTiming();
    }
    state.counters["extra_heap_MiB"] = static_cast<double>(extra) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AnalyzeImport(benchmark::State& state) {
    const std::vector<json> incoming =
        make_incoming(static_cast<std::size_t>(state.range(0)), state.range(1));
    // The reply the page receives is part of the work.
    measure(state, make_vault(), incoming, [](std::vector<json> stored, std::vector<json> in) {
        return korvane::analysis_to_json(
            korvane::analyze_entries(std::move(stored), std::move(in)));
    });
}

void BM_MergeImport(benchmark::State& state) {
    const std::vector<json> incoming =
        make_incoming(static_cast<std::size_t>(state.range(0)), state.range(1));
    const korvane::ImportResolution resolution = decisions_for(incoming, state.range(1));
    measure(state, make_vault(), incoming,
            [&resolution](std::vector<json> stored, std::vector<json> in) {
                auto merged = korvane::merge_entries(std::move(stored), std::move(in), resolution);
                if (!merged) std::abort();  // only the secure random source can fail
                return std::move(*merged);
            });
}

void import_sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t count : {1'000, 10'000, 100'000}) {
        for (std::int64_t overlap : {0, 50, 100}) {
            b->Args({count, overlap});
        }
    }
    b->ArgNames({"incoming", "overlap"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_AnalyzeImport)->Apply(import_sizes);
BENCHMARK(BM_MergeImport)->Apply(import_sizes);

}  // namespace
