/*
 * Checks how the app state is filled from the data folder at start and on reload. Loading goes in
 * a fixed order: master password hash, device id, settings, and last the end of the session. A
 * failure stops it there, so what was loaded before stays and what comes later is untouched. The
 * tests prepare files, run the load and then look at both the state and the files.
 */
#include "service/app_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "lib/setup.h"
#include "support/core_test.h"

namespace korvane {
namespace {

using StateLoadTest = testing::CoreTest;

// The device id is the only thing a first start must store. Settings get their defaults in memory
// without a settings.json being written.
TEST_F(StateLoadTest, FirstStartMakesDeviceIdOnly) {
    ASSERT_TRUE(load_app_state(app, state(), false));
    EXPECT_EQ(state().master_password_hash.get(), std::nullopt);
    const auto id = state().device_id.get();
    ASSERT_TRUE(id);
    // 36 is the length of a UUID in text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(id->size(), 36u);
    EXPECT_EQ(read_data("device.id"), *id);
    EXPECT_FALSE(data_exists("settings.json"));
    EXPECT_EQ(state().settings.get(), default_settings());
    EXPECT_FALSE(state().is_authenticated.get());
}

TEST_F(StateLoadTest, TrimsFilesAndReplacesBlankDeviceId) {
    write_data("master.key", "$argon2id$hash\r\n");
    // A lone line break trims to nothing, so it counts as no id: a new one is made and written
    // over it.
    write_data("device.id", "\n");
    ASSERT_TRUE(load_app_state(app, state(), false));
    EXPECT_EQ(state().master_password_hash.get(), "$argon2id$hash");
    EXPECT_EQ(read_data("device.id").size(), 36u);
    EXPECT_EQ(state().device_id.get(), read_data("device.id"));

    // A second, empty state makes the load read the files again instead of meeting values it
    // already holds. The id is trimmed in memory only, and a master.key of nothing but blanks
    // means no master password is set.
    AppState fresh;
    write_data("device.id", "0c6a1c4e-0000-4000-8000-000000000000\n");
    write_data("master.key", " \t\n");
    ASSERT_TRUE(load_app_state(app, fresh, false));
    EXPECT_EQ(fresh.device_id.get(), "0c6a1c4e-0000-4000-8000-000000000000");
    EXPECT_EQ(read_data("device.id"), "0c6a1c4e-0000-4000-8000-000000000000\n");  // not rewritten
    EXPECT_EQ(fresh.master_password_hash.get(), std::nullopt);
}

// Without force, a hash already in memory wins, even though its file has been removed. With force
// the file is read again, and its absence clears the hash. The unforced load still ends the
// session.
TEST_F(StateLoadTest, ForceReloadRereadsHashAndEndsSession) {
    write_data("master.key", "old");
    ASSERT_TRUE(load_app_state(app, state(), false));
    std::filesystem::remove(data_dir() / "master.key");
    unlock();
    ASSERT_TRUE(load_app_state(app, state(), false));
    EXPECT_EQ(state().master_password_hash.get(), "old");
    EXPECT_FALSE(state().is_authenticated.get());
    ASSERT_TRUE(load_app_state(app, state(), true));
    EXPECT_EQ(state().master_password_hash.get(), std::nullopt);
}

TEST_F(StateLoadTest, FailureKeepsEarlierStepsAndTheSessionFlag) {
    write_data("master.key", "hash");
    // The bytes before \xFF are {"ui":" which take up indexes 0 to 6, hence index 7 in the
    // expected error.
    write_data("settings.json", "{\"ui\":\"\xFF\"}");
    unlock();
    AppSettings before = default_settings();
    before.ui.theme = "dark";
    state().settings.set(before);
    auto loaded = load_app_state(app, state(), false);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().text(),
              "读取设置失败: invalid utf-8 sequence of 1 bytes from index 7");
    EXPECT_EQ(state().master_password_hash.get(), "hash");
    EXPECT_EQ(state().settings.get(), before);
    // The session flag is cleared only after everything has loaded, so a failed load leaves an
    // unlocked session unlocked.
    EXPECT_TRUE(state().is_authenticated.get());
}

TEST_F(StateLoadTest, UnreadableMasterKeyStopsFirst) {
    // A directory in place of the file makes reading fail even for a privileged user, which
    // removing read permission would not.
    std::filesystem::create_directories(data_dir() / "master.key");
    auto loaded = load_app_state(app, state(), false);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().text(), "读取主密码哈希失败: Is a directory (os error 21)");
    // No device id was made, which shows that the hash is read first.
    EXPECT_EQ(state().device_id.get(), std::nullopt);
}

TEST_F(StateLoadTest, SetupHookReportsFailureOnStandardError) {
    ::testing::internal::CaptureStderr();
    // The first run succeeds and must print nothing; it also leaves a device.id file that the next
    // steps replace with a directory.
    setup_hook(app);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    std::filesystem::remove(data_dir() / "device.id");
    std::filesystem::create_directories(data_dir() / "device.id" / "x");
    AppState* s = &state();
    // Clears the id held from the first run, so that the second one has to go to the disk for it.
    s->device_id.set(std::nullopt);
    ::testing::internal::CaptureStderr();
    setup_hook(app);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "初始化应用状态失败: 读取设备ID失败: Is a directory (os error 21)\n");
    EXPECT_EQ(state().settings.get(), default_settings());
    EXPECT_FALSE(state().is_authenticated.get());
}

}  // namespace
}  // namespace korvane
