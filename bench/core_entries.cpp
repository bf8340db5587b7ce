// Entry commands at 1,000, 10,000 and 50,000 entries. BM_{Command}_Before/_After measure
// everything a command does besides its key derivations (see below), the old way and the
// way the commands work now, side by side in one run.
// BM_Command_* run the real services on a temporary data folder, two derivations included;
// compare them with BM_KeyDerivation of core_vault.cpp. "extra_heap_MiB" is the peak of heap
// bytes the measured code held on top of its inputs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "korvane/fw/envelope.h"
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

// ---- The work of each command besides its key derivations and AES-GCM, on the plaintext a
// load decrypts: reading and normalising the list, the query or the change, the reply
// envelope and the text a save encrypts. "Before" is the way every command did it until the
// list was kept as entry texts (the whole list parsed into values and written again);
// "After" is the EntryList the commands use now. Both start from a fresh copy of the
// plaintext, as a decryption hands it over. "per_1000" is the time per 1,000 entries.

// Before: parse the plaintext and normalise every entry.
json parse_and_normalise(const std::string& plaintext) {
    json entries = *fw::parse_strict_json_with_position(plaintext);
    for (auto& entry : entries) benchmark::DoNotOptimize(normalize_entry(entry));
    return entries;
}

EntryList read_list(const std::string& plaintext) { return *EntryList::read(plaintext); }

std::string save_text(const EntryList& entries) {
    std::string text;
    if (!entries.append_json(text)) std::abort();
    return text;
}

template <class Work>
void run_work(benchmark::State& state, Work&& work) {
    const int count = static_cast<int>(state.range(0));
    const json vault = make_entries(count);
    const std::string plaintext = vault.dump();
    const std::string last_id = vault.back()["id"];
    const std::size_t baseline = heap_baseline();
    for (auto _ : state) work(plaintext, last_id);
    report_heap(state, baseline);
    state.counters["per_1000"] = benchmark::Counter(
        count / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const json kNewEntry = {{"website", "new.example.com"}, {"password", "secret"}};
const json kUpdate = {{"notes", "changed"}, {"type", "mfa"}};

void BM_Load_Before(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string&) {
        benchmark::DoNotOptimize(fw::envelope(parse_and_normalise(plaintext)));
    });
}
void BM_Load_After(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string&) {
        fw::JsonText reply;
        const EntryList list = read_list(plaintext);
        reply.reserve(list.json_size());
        if (!list.append_json(reply.out())) std::abort();
        benchmark::DoNotOptimize(fw::envelope(std::move(reply)));
    });
}

void BM_Search_Before(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string&) {
        benchmark::DoNotOptimize(
            fw::envelope(filter_entries_by_keyword(parse_and_normalise(plaintext), "ÄRGER")));
    });
}
void BM_Search_After(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string&) {
        benchmark::DoNotOptimize(fw::envelope(entries_matching(read_list(plaintext), "ÄRGER")));
    });
}

void BM_Statistics_Before(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string&) {
        benchmark::DoNotOptimize(fw::envelope(entry_statistics(parse_and_normalise(plaintext))));
    });
}
void BM_Statistics_After(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string&) {
        benchmark::DoNotOptimize(fw::envelope(entry_list_statistics(read_list(plaintext))));
    });
}

void BM_Add_Before(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string&) {
        json entries = parse_and_normalise(plaintext);
        json entry = kNewEntry;
        benchmark::DoNotOptimize(prepare_new_entry(entry));
        entries.push_back(entry);
        benchmark::DoNotOptimize(entries_to_json(entries));
        benchmark::DoNotOptimize(fw::envelope(std::move(entry)));
    });
}
void BM_Add_After(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string&) {
        EntryList entries = read_list(plaintext);
        auto stored = add_to_entry_list(entries, kNewEntry);
        benchmark::DoNotOptimize(save_text(entries));
        benchmark::DoNotOptimize(fw::envelope(std::move(*stored)));
    });
}

void BM_Update_Before(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string& id) {
        json entries = parse_and_normalise(plaintext);
        const std::size_t index = *find_entry_index(entries, id);
        json merged = merge_entry_update(entries[index], kUpdate, id);
        touch_updated_at(merged);
        entries[index] = merged;
        benchmark::DoNotOptimize(entries_to_json(entries));
        benchmark::DoNotOptimize(fw::envelope(std::move(merged)));
    });
}
void BM_Update_After(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string& id) {
        EntryList entries = read_list(plaintext);
        auto stored = update_in_entry_list(entries, id, kUpdate);
        benchmark::DoNotOptimize(save_text(entries));
        benchmark::DoNotOptimize(fw::envelope(std::move(*stored)));
    });
}

void BM_Delete_Before(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string& id) {
        json entries = parse_and_normalise(plaintext);
        entries.erase(*find_entry_index(entries, id));
        benchmark::DoNotOptimize(entries_to_json(entries));
    });
}
void BM_Delete_After(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string& id) {
        EntryList entries = read_list(plaintext);
        if (!delete_from_entry_list(entries, id)) std::abort();
        benchmark::DoNotOptimize(save_text(entries));
    });
}

void BM_Increment_Before(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string& id) {
        json entries = parse_and_normalise(plaintext);
        json& entry = entries[*find_entry_index(entries, id)];
        entry["usageCount"] = next_usage_count(&entry["usageCount"]);
        benchmark::DoNotOptimize(entries_to_json(entries));
    });
}
void BM_Increment_After(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string& id) {
        EntryList entries = read_list(plaintext);
        if (!count_use_in_entry_list(entries, id)) std::abort();
        benchmark::DoNotOptimize(save_text(entries));
    });
}

const std::vector<std::string> kMoved = {"00000000-0000-4000-8000-000000000003",
                                         "00000000-0000-4000-8000-000000000007"};

void BM_Move_Before(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string&) {
        json entries = parse_and_normalise(plaintext);
        set_group_of_entries(entries, kMoved, "group-b");
        benchmark::DoNotOptimize(entries_to_json(entries));
    });
}
void BM_Move_After(benchmark::State& state) {
    run_work(state, [](const std::string& plaintext, const std::string&) {
        EntryList entries = read_list(plaintext);
        set_group_in_entry_list(entries, kMoved, "group-b");
        benchmark::DoNotOptimize(save_text(entries));
    });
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

BENCHMARK(BM_Load_Before)->Apply(entry_sizes);
BENCHMARK(BM_Load_After)->Apply(entry_sizes);
BENCHMARK(BM_Search_Before)->Apply(entry_sizes);
BENCHMARK(BM_Search_After)->Apply(entry_sizes);
BENCHMARK(BM_Statistics_Before)->Apply(entry_sizes);
BENCHMARK(BM_Statistics_After)->Apply(entry_sizes);
BENCHMARK(BM_Add_Before)->Apply(entry_sizes);
BENCHMARK(BM_Add_After)->Apply(entry_sizes);
BENCHMARK(BM_Update_Before)->Apply(entry_sizes);
BENCHMARK(BM_Update_After)->Apply(entry_sizes);
BENCHMARK(BM_Delete_Before)->Apply(entry_sizes);
BENCHMARK(BM_Delete_After)->Apply(entry_sizes);
BENCHMARK(BM_Increment_Before)->Apply(entry_sizes);
BENCHMARK(BM_Increment_After)->Apply(entry_sizes);
BENCHMARK(BM_Move_Before)->Apply(entry_sizes);
BENCHMARK(BM_Move_After)->Apply(entry_sizes);
BENCHMARK(BM_Command_Search)->Apply(entry_sizes);
BENCHMARK(BM_Command_Increment)->Apply(entry_sizes);

}  // namespace
}  // namespace korvane
