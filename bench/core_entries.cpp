// Entry commands at 1,000, 10,000 and 50,000 entries. BM_Work_* measure everything a command
// does besides its key derivations: parsing and normalising the decrypted list, the query or
// the change, and the serialisation its save encrypts (AES-GCM over the text is left out).
// BM_Command_* run the real services on a temporary data folder, two derivations included;
// compare them with BM_KeyDerivation of core_vault.cpp. "extra_heap_MiB" is the peak of heap
// bytes the measured code held on top of its inputs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "alloc_counter.h"
#include "korvane/fw/strict_json.h"
#include "lib/setup.h"
#include "model/app_state.h"
#include "service/password.h"
#include "util/crypto.h"

namespace korvane {
namespace {

using nlohmann::json;

constexpr const char* kMaster = "bench master password";

// A vault of `count` entries shaped like the page's: one in eight carries Chinese notes, and
// the update times spread over a year so the activity sort has work to do.
json make_entries(int count) {
    json entries = json::array();
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        entries.push_back({{"id", "00000000-0000-4000-8000-" + std::string(12 - n.size(), '0') + n},
                           {"type", i % 5 == 0 ? "mfa" : "password"},
                           {"dataType", i % 5 == 0 ? "mfa" : "password"},
                           {"website", "Site-" + n + ".Example.com"},
                           {"username", "user" + n + "@example.org"},
                           {"password", "pw-" + n + "-Xq7!zK2#mR9"},
                           {"url", "https://site-" + n + ".example.com/login"},
                           {"notes", i % 8 == 0 ? "备注 第" + n + "条 Ärger" : "note " + n},
                           {"groupId", i % 3 == 0 ? json("group-a") : json()},
                           {"usageCount", i % 17},
                           {"createdAt", "2025-01-01T00:00:00.123456700+00:00"},
                           {"updatedAt", "2025-" + std::string(i % 12 < 9 ? "0" : "") +
                                             std::to_string(i % 12 + 1) + "-" +
                                             std::to_string(10 + i % 18) + "T12:00:00+00:00"}});
    }
    return entries;
}

void report_heap(benchmark::State& state, std::size_t baseline) {
    state.counters["extra_heap_MiB"] =
        static_cast<double>(bench::heap_peak() - baseline) / (1024.0 * 1024.0);
}

// Starts the heap peak at what is live now and returns that, for report_heap.
std::size_t heap_baseline() {
    bench::reset_heap_peak();
    return bench::heap_in_use();
}

// The plaintext a load decrypts: parse it and normalise every entry.
json parse_and_normalise(const std::string& plaintext) {
    json entries = *fw::parse_strict_json_with_position(plaintext);
    for (auto& entry : entries) benchmark::DoNotOptimize(normalize_entry(entry));
    return entries;
}

void search(benchmark::State& state, const char* keyword) {
    const int count = static_cast<int>(state.range(0));
    const std::string plaintext = make_entries(count).dump();
    const std::size_t baseline = heap_baseline();
    for (auto _ : state) {
        json found = filter_entries_by_keyword(parse_and_normalise(plaintext), keyword);
        benchmark::DoNotOptimize(found);
    }
    report_heap(state, baseline);
}
void BM_Work_SearchAscii(benchmark::State& state) { search(state, "SITE-42"); }
void BM_Work_SearchNonAscii(benchmark::State& state) { search(state, "ÄRGER"); }

void BM_Work_Statistics(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string plaintext = make_entries(count).dump();
    const std::size_t baseline = heap_baseline();
    for (auto _ : state) benchmark::DoNotOptimize(entry_statistics(parse_and_normalise(plaintext)));
    report_heap(state, baseline);
}

void BM_Work_Add(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string plaintext = make_entries(count).dump();
    const std::size_t baseline = heap_baseline();
    for (auto _ : state) {
        json entries = parse_and_normalise(plaintext);
        json entry = {{"website", "new.example.com"}, {"password", "secret"}};
        benchmark::DoNotOptimize(prepare_new_entry(entry));
        entries.push_back(std::move(entry));
        benchmark::DoNotOptimize(entries_to_json(entries));
    }
    report_heap(state, baseline);
}

void BM_Work_Increment(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const json vault = make_entries(count);
    const std::string plaintext = vault.dump();
    const std::string last_id = vault.back()["id"];
    const std::size_t baseline = heap_baseline();
    for (auto _ : state) {
        json entries = parse_and_normalise(plaintext);
        json& entry = entries[*find_entry_index(entries, last_id)];
        entry["usageCount"] = next_usage_count(&entry["usageCount"]);
        benchmark::DoNotOptimize(entries_to_json(entries));
    }
    report_heap(state, baseline);
}

// A fresh data folder under the system's temporary folder, holding a vault of `count`.
class BenchVault {
  public:
    explicit BenchVault(int count) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        auto paths = std::make_shared<fw::FixedPathResolver>(root_ / "data", root_ / "config",
                                                             root_ / "cache");
        app_ = fw::AppHandle(make_app_context(paths, nullptr));
        state_ = app_.state<AppState>();
        state_->is_authenticated.set(true);
        state_->master_password_hash.set(*hash_password(kMaster));
        if (!save_password_entries(app_, *state_, make_entries(count), kMaster)) std::abort();
    }
    ~BenchVault() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const fw::AppHandle& app() const { return app_; }
    const AppState& state() const { return *state_; }

  private:
    std::filesystem::path root_;
    fw::AppHandle app_;
    std::shared_ptr<AppState> state_;
};

void BM_Command_Search(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BenchVault vault(count);
    const std::size_t baseline = heap_baseline();
    for (auto _ : state) {
        benchmark::DoNotOptimize(search_entries(vault.app(), vault.state(), "ärger", kMaster));
    }
    report_heap(state, baseline);
}

void BM_Command_Increment(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BenchVault vault(count);
    const std::size_t baseline = heap_baseline();
    for (auto _ : state) {
        if (!increment_entry_usage(vault.app(), vault.state(),
                                   "00000000-0000-4000-8000-000000000000", kMaster)) {
            state.SkipWithError("increment failed");
        }
    }
    report_heap(state, baseline);
}

void entry_sizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Work_SearchAscii)->Apply(entry_sizes);
BENCHMARK(BM_Work_SearchNonAscii)->Apply(entry_sizes);
BENCHMARK(BM_Work_Statistics)->Apply(entry_sizes);
BENCHMARK(BM_Work_Add)->Apply(entry_sizes);
BENCHMARK(BM_Work_Increment)->Apply(entry_sizes);
BENCHMARK(BM_Command_Search)->Apply(entry_sizes);
BENCHMARK(BM_Command_Increment)->Apply(entry_sizes);

}  // namespace
}  // namespace korvane
