// Memory that goes back: a command over a large vault leaves neither its peak on the worker
// that ran it nor its memory in the process. A program of its own, so that what it measures
// (VmHWM and VmRSS of the process) starts with nothing from other tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "dao/storage.h"
#include "korvane/fw/app.h"
#include "korvane/fw/worker_pool.h"
#include "lib/setup.h"
#include "model/app_state.h"
#include "service/password.h"
#include "support/core_test.h"
#include "util/crypto.h"

namespace korvane {
namespace {

constexpr const char* kPassword = "master password";
constexpr std::size_t kEntries = 10000;
constexpr std::size_t kWorkers = 8;

// A line of /proc/self/status in bytes.
std::size_t status_bytes(const std::string& name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1)) << 10;
    }
    ADD_FAILURE() << "no " << name << " in /proc/self/status";
    return 0;
}

std::string vault_text(std::size_t entries) {
    std::string text = "[";
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        if (i) text += ',';
        text +=
            R"({"createdAt":"2026-12-14T15:30:05.123456700+00:00","dataType":"password","id":"id-)" +
            n + R"(","notes":"kept in the safe","password":"Q7!vR2#kLp9@zX4m)" + n +
            R"(","type":"password","updatedAt":"2026-12-14T15:30:05.123456700+00:00","username":"user)" +
            n + R"(@example.com","website":"https://login.example)" + n + R"(.com"})";
    }
    return text + "]";
}

TEST(MemoryHandBack, LargeLoadsOnEveryWorkerKeepOnePeakAndGiveItBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator stands in for glibc's";
#endif
    testing::TempFolder temp;
    auto context =
        make_app_context(std::make_shared<fw::FixedPathResolver>(
                             temp.path() / "data", temp.path() / "config", temp.path() / "cache"),
                         nullptr);
    fw::AppHandle app(context);
    auto state = app.state<AppState>();
    state->is_authenticated.set(true);
    {
        auto blob = encrypt_data(vault_text(kEntries), kPassword);
        ASSERT_TRUE(blob);
        ASSERT_TRUE(write_data_file(app, kPasswordsFile, *blob));
    }

    // Runs `loads` loads, each on a worker of its own, one after another: each holds the
    // data-folder lock until its list is gone, so no two lists are alive at once. While its
    // list is alive each also makes a block that outlives it, as other commands' replies do,
    // so the freed list is not all at the top of the heap. Ends when the pool's threads have
    // ended.
    std::vector<std::string> outliving;
    auto run_loads = [&](std::size_t loads) {
        context->pool = std::make_shared<fw::WorkerPool>(kWorkers);
        std::vector<std::future<std::size_t>> done;
        for (std::size_t i = 0; i < loads; ++i) {
            auto task = std::make_shared<std::packaged_task<std::size_t()>>([&] {
                auto folder_lock = lock_data_folder();
                auto loaded = load_password_entries(app, *state, kPassword);
                outliving.emplace_back(64 << 10, 'x');
                return loaded ? loaded->size() : 0;
            });
            done.push_back(task->get_future());
            context->pool->spawn([task] { (*task)(); });
        }
        for (auto& d : done) EXPECT_EQ(d.get(), kEntries);
        context->pool.reset();
    };

    // The peak so far is the seeding's: start it again from what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::size_t resident_before = status_bytes("VmRSS");
    ASSERT_LE(status_bytes("VmHWM"), resident_before + (std::size_t{1} << 20))
        << "the peak could not be started again";
    run_loads(1);
    const std::size_t one_load = status_bytes("VmHWM") - resident_before;
    ASSERT_GT(one_load, std::size_t{16} << 20) << "the load is too small to tell anything";

    // A load that follows another meets the memory the first one freed, so two loads may
    // peak higher than one; every further worker must add nothing.
    run_loads(2);
    const std::size_t peak_two = status_bytes("VmHWM");
    run_loads(kWorkers);
    EXPECT_LT(status_bytes("VmHWM") - peak_two, one_load / 2) << "the workers keep a peak each";
    EXPECT_LT(status_bytes("VmRSS"), resident_before + one_load / 2)
        << "the loads' memory stays with the process";
}

}  // namespace
}  // namespace korvane
