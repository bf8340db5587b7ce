// Memory that goes back: a command over a large vault leaves neither its peak on the worker
// that ran it nor its memory in the process. A program of its own, so that what it measures
// (VmHWM and VmRSS of the process) starts with nothing from other tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "dao/storage.h"
#include "korvane/fw/app.h"
#include "korvane/fw/call.h"
#include "korvane/fw/worker_pool.h"
#include "lib/dispatcher.h"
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

// A vault whose file is about 40 MiB, so that its copies, not the key derivation's 19 MiB work
// area, make up a command's peak.
class WholeVaultCommands : public ::testing::Test {
  protected:
    static constexpr std::size_t kLargeEntries = 15000;

    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the address sanitizer's allocator stands in for glibc's";
#endif
        context_ = make_app_context(
            std::make_shared<fw::FixedPathResolver>(temp_.path() / "data", temp_.path() / "config",
                                                    temp_.path() / "cache"),
            nullptr);
        app_ = fw::AppHandle(context_);
        app_.state<AppState>()->is_authenticated.set(true);
        std::string list = "[";
        const std::string notes(2000, 'n');
        for (std::size_t i = 0; i < kLargeEntries; ++i) {
            if (i) list += ',';
            list += R"({"createdAt":"2026-12-14T15:30:05+00:00","dataType":"password","id":"id-)" +
                    std::to_string(i) + R"(","notes":")" + notes +
                    R"(","type":"password","updatedAt":"2026-12-14T15:30:05+00:00"})";
        }
        list += ']';
        auto blob = encrypt_data(list, kPassword);
        ASSERT_TRUE(blob);
        file_bytes_ = blob->size();
        ASSERT_TRUE(write_data_file(app_, kPasswordsFile, *blob));
    }

    // Sends every request at once and waits for all replies; each reply is dropped as it
    // arrives, and counts as answered when it is a success envelope.
    std::size_t run(const std::vector<std::string>& requests) {
        std::atomic<std::size_t> answered{0};
        std::vector<std::future<void>> done;
        for (const std::string& request : requests) {
            auto message = nlohmann::json::parse(request);
            auto arrived = std::make_shared<std::promise<void>>();
            done.push_back(arrived->get_future());
            fw::Call call{message["cmd"].get<std::string>(), message["args"],
                          fw::ReplyChannel([&answered, arrived](std::string envelope) {
                              if (envelope.rfind(R"({"ok":true)", 0) == 0) ++answered;
                              arrived->set_value();
                          }),
                          "main", app_};
            EXPECT_TRUE(command_dispatcher(call)) << request;
        }
        for (auto& d : done) d.wait();
        return answered.load();
    }

    // The growth of the process's peak over what it holds now while `requests` run on a pool
    // of their own, which has ended, with all its tasks, when this returns.
    std::size_t peak_growth(const std::vector<std::string>& requests) {
        context_->pool = std::make_shared<fw::WorkerPool>(kWorkers);
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::size_t before = status_bytes("VmRSS");
        EXPECT_EQ(run(requests), requests.size());
        context_->pool.reset();
        return status_bytes("VmHWM") - before;
    }

    testing::TempFolder temp_;
    std::shared_ptr<fw::AppContext> context_;
    fw::AppHandle app_;
    std::size_t file_bytes_ = 0;
};

std::string request(const std::string& cmd, const std::string& more_args = "") {
    return R"({"cmd":")" + cmd + R"(","args":{)" + more_args + R"("masterPassword":")" + kPassword +
           R"("}})";
}

// Each command over the vault holds little more than two vault-sized buffers at its peak: the
// file and the decoded blob, the list and its sealed text, or the file and the reply. The
// bound leaves out every earlier way of doing it (three to five copies and more).
TEST_F(WholeVaultCommands, EachHoldsAboutTwoCopiesOfTheVault) {
    const struct {
        const char* name;
        std::string request;
    } cases[] = {
        {"load", request("load_passwords")},
        {"search", request("search_passwords", R"("keyword":"nothing like it",)")},
        {"add", request("add_password", R"("password":{"notes":"new"},)")},
        {"backup", request("create_backup", R"("backupPassword":"backup",)")},
        {"encrypted vault", R"({"cmd":"get_encrypted_vault","args":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(peak_growth({c.request}), file_bytes_ * 9 / 4);
    }
}

// Whole-vault commands sent together on every worker run one after another, so together they
// peak no higher than one of them would. Reading the stored file takes no data-folder lock, so
// without their turns eight such reads would hold eight files and eight replies at once.
TEST_F(WholeVaultCommands, OnEveryWorkerTheyTakeTurns) {
    std::vector<std::string> requests;
    for (std::size_t i = 0; i < kWorkers; ++i) {
        requests.push_back(R"({"cmd":"get_encrypted_vault","args":{}})");
        requests.push_back(request("load_passwords"));
    }
    EXPECT_LT(peak_growth(requests), file_bytes_ * 9 / 4);
}

}  // namespace
}  // namespace korvane
