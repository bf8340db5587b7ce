// A restore or a reset cut off at every file step, then a new start: the data folder holds
// the old vault or the new one whole, and nothing of the exchange is left over.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dao/settings.h"
#include "dao/storage.h"
#include "model/settings.h"
#include "service/import_export/spaces.h"
#include "support/core_test.h"
#include "support/folder_files.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::Files;
using testing::files_in;
using testing::write_files;

constexpr int kFinished = 3;

class ExchangeRecovery : public testing::CoreTest {
  protected:
    fs::path spaces() const { return data_dir() / "spaces"; }

    // Runs `operation` in a child process that ends at its `step`-th file step; true when it
    // ended there, false when the operation finished before reaching it.
    bool cut_at(int step, const std::function<void()>& operation) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int seen = 0;
            set_file_step_hook([&] {
                if (++seen == step) ::_exit(0);
            });
            operation();
            ::_exit(kFinished);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        return WEXITSTATUS(status) != kFinished;
    }

    // The live vault as the next start leaves it, with nothing of an exchange in the folder.
    Files after_recovery() {
        auto recovered = recover_data_folder(app, state());
        EXPECT_TRUE(recovered.ok()) << recovered.error().text();
        Files live = files_in(data_dir());
        for (const auto& [name, bytes] : live) {
            EXPECT_FALSE(name.starts_with(".")) << "left over: " << name;
        }
        live.erase("device.id");
        live.erase("spaces");
        return live;
    }

    // The archives that hold `vault` exactly. Every other folder in "spaces" must be one of
    // `others`: a cut archiving leaves no partial vault behind to be listed or restored.
    int archives_holding(const Files& vault, const std::vector<std::string>& others = {}) {
        Files archived = vault;
        archived.erase("current_space.txt");
        int found = 0;
        for (const auto& entry : fs::directory_iterator(spaces())) {
            const std::string name = entry.path().filename().string();
            if (files_in(entry.path()) == archived) {
                ++found;
            } else {
                EXPECT_NE(std::find(others.begin(), others.end(), name), others.end())
                    << "a partial archive: " << name;
            }
        }
        return found;
    }

    const Files old_{{"master.key", "hash-old"},
                     {"passwords.enc", "vault-old"},
                     {"groups.json", "groups-old"},
                     {"settings.json", "settings-old"}};
};

TEST_F(ExchangeRecovery, ARestoreCutAtAnyStepLeavesTheOldVaultOrTheNewOneWhole) {
    struct Case {
        const char* name;
        Files current_space;  // extra live files, such as "current_space.txt"
        Files archived;
        Files restored;  // the live vault when the restore is done
    };
    const Case cases[] = {
        {"from the default space, an archive with every file",
         {},
         {{"master.key", "hash-A"},
          {"passwords.enc", "vault-A"},
          {"groups.json", "groups-A"},
          {"settings.json", "settings-A"}},
         {{"master.key", "hash-A"},
          {"passwords.enc", "vault-A"},
          {"groups.json", "groups-A"},
          {"settings.json", "settings-A"},
          {"current_space.txt", "archive_A"}}},
        {"from a restored space, an archive without entries or groups",
         {{"current_space.txt", "archive_B"}},
         {{"master.key", "hash-A"}, {"settings.json", "settings-A"}},
         {{"master.key", "hash-A"},
          {"groups.json", "groups-old"},
          {"settings.json", "settings-A"},
          {"current_space.txt", "archive_A"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files before = old_;
        before.insert(c.current_space.begin(), c.current_space.end());
        bool reached_the_end = false;
        for (int step = 1; !reached_the_end; ++step) {
            SCOPED_TRACE("cut at file step " + std::to_string(step));
            fs::remove_all(data_dir());
            write_files(data_dir(), before);
            write_files(data_dir(), {{"device.id", "device-1"}});
            write_files(spaces() / "archive_A", c.archived);
            reached_the_end = !cut_at(step, [&] {
                (void)restore_archived_space(app, state(), "archive_A");
            });

            const Files live = after_recovery();
            if (live == before) {
                // The live vault stays current, so its own folder, not listed while it is,
                // may hold a refresh cut short: the next archiving refreshes it whole.
                const auto own = c.current_space.find("current_space.txt");
                const std::string current = own == c.current_space.end() ? "" : own->second;
                EXPECT_LE(archives_holding(before, {"archive_A", current}), 1);
                continue;
            }
            ASSERT_EQ(live, c.restored);
            EXPECT_EQ(archives_holding(before, {"archive_A"}), 1);
            EXPECT_EQ(files_in(spaces() / "archive_A"), c.archived);
        }
    }
}

TEST_F(ExchangeRecovery, AResetCutAtAnyStepLeavesTheOldVaultOrAFreshStart) {
    const std::string defaults = *settings_file_text(app, default_settings());
    bool reached_the_end = false;
    for (int step = 1; !reached_the_end; ++step) {
        SCOPED_TRACE("cut at file step " + std::to_string(step));
        fs::remove_all(data_dir());
        write_files(data_dir(), old_);
        write_files(data_dir(), {{"device.id", "device-1"}});
        reached_the_end = !cut_at(step, [&] { (void)reset_all_data(app, state()); });

        const Files live = after_recovery();
        if (live == old_) {
            EXPECT_LE(archives_holding(old_), 1);
            continue;
        }
        ASSERT_EQ(live, (Files{{"settings.json", defaults}}));
        EXPECT_EQ(archives_holding(old_), 1);
    }
}

TEST_F(ExchangeRecovery, LeftoversOfTheFormerSwapAndOfCutWritesAreCleared) {
    // What the program before the journal left when it ended between setting "master.key"
    // aside and moving the new copy in, and temporary files of writes cut short.
    write_files(data_dir(), {{".restore-old.master.key", "hash-old"},
                             {".restore-new.master.key", "hash-A"},
                             {".restore-old.passwords.enc", "vault-older"},
                             {"passwords.enc", "vault-old"},
                             {".passwords.enc.tmp-Ab12Cd", "half a vault"}});
    write_files(spaces() / "archive_A", {{"master.key", "hash-A"}, {".master.key.tmp-Zz99Zz", "x"}});

    EXPECT_EQ(after_recovery(), (Files{{"master.key", "hash-old"}, {"passwords.enc", "vault-old"}}));
    EXPECT_EQ(files_in(spaces() / "archive_A"), (Files{{"master.key", "hash-A"}}));
}

}  // namespace
}  // namespace korvane
