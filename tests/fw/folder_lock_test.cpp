// One process per data folder: the cross-process lock and the hand-over to the holder's window.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "korvane/fw/folder_lock.h"
#include "temp_folder.h"

namespace korvane::fw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }
    fs::path dir() const { return temp_.path() / "data" / "com.korvane.password-manager"; }

    // The reply another process gets when it tries the lock: 0 taken, 1 in use, 2 other.
    int try_in_child() const {
        const pid_t pid = ::fork();
        if (pid == 0) {
            auto lock = FolderLock::acquire(dir());
            ::_exit(lock ? 0 : lock.error().text() == kFolderInUse ? 1 : 2);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    testing::TempFolder temp_{"korvane-fw-lock"};
};

TEST_F(FolderLockTest, OneHolderAtATimeAcrossProcessesAndWithinOne) {
    EXPECT_EQ(try_in_child(), 0);  // a child that ended released its lock
    {
        auto held = FolderLock::acquire(dir());
        ASSERT_TRUE(held.ok()) << held.error().text();
        EXPECT_TRUE(fs::is_directory(dir()));
        EXPECT_EQ(try_in_child(), 1);
        auto again = FolderLock::acquire(dir());
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.error().text(), "data_folder_in_use");
    }
    EXPECT_EQ(try_in_child(), 0);
}

TEST_F(FolderLockTest, AFolderThatCannotHoldTheLockFileFailsWithTheSystemText) {
    fs::create_directories(dir() / ".korvane.lock");
    auto lock = FolderLock::acquire(dir());
    ASSERT_FALSE(lock.ok());
    EXPECT_EQ(lock.error().text(), "data_folder_lock_failed: Is a directory");
}

TEST_F(FolderLockTest, ALaterCopyReachesTheHolderOnlyWhileItListens) {
    auto held = FolderLock::acquire(dir());
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(ask_holder_to_show(dir(), 0ms));

    const int listening = listen_for_show_requests(dir());
    ASSERT_GE(listening, 0);
    EXPECT_TRUE(ask_holder_to_show(dir(), 0ms));
    EXPECT_TRUE(ask_holder_to_show(dir(), 0ms));
    EXPECT_EQ(take_show_requests(listening), 2);
    EXPECT_EQ(take_show_requests(listening), 0);
    ::close(listening);

    // A socket file left by a holder that died is taken over by the next one.
    const int next = listen_for_show_requests(dir());
    ASSERT_GE(next, 0);
    EXPECT_TRUE(ask_holder_to_show(dir(), 0ms));
    EXPECT_EQ(take_show_requests(next), 1);
    ::close(next);
}

}  // namespace
}  // namespace korvane::fw
