/*
 * Runs the data-folder storage functions against a test-owned folder and checks both what they
 * return and what they leave on disk. Many cases seed files through write_data, make one call with
 * app, then compare the result, the error text or a sorted folder listing. ArchiveTest builds on
 * the same fixture but pins the clock and time zone, so archive names can be compared literally.
 * Expected errors are whole strings: a prefix for the failed step, then the system's message and
 * number.
 */
#include "dao/storage.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "support/core_test.h"
#include "util/time.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using StorageTest = testing::CoreTest;

// Directory iteration has no fixed order, so the names are sorted before comparison. Folders,
// links and stray temporary files are listed too, which lets callers prove that nothing extra was
// left behind. A missing folder throws.
std::vector<std::string> folder_listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(StorageTest, WritingCreatesPrivateFolderAndFile) {
    // The folder must not exist yet, otherwise the mode checked below would not be the one given
    // by write_data_file.
    ASSERT_FALSE(fs::exists(data_dir()));
    ASSERT_TRUE(write_data_file(app, kGroupsFile, "[]"));
    EXPECT_EQ(read_data("groups.json"), "[]");
    struct stat st {};
    ASSERT_EQ(::stat(data_dir().c_str(), &st), 0);
    // The mask drops the file type bits that stat also reports in st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((data_dir() / "groups.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(write_data_file(app, kGroupsFile, "[1]"));
    EXPECT_EQ(read_data("groups.json"), "[1]");
    // A second write replaces the text, and the listing shows that no helper file stays beside it.
    EXPECT_EQ(folder_listing(data_dir()), (std::vector<std::string>{"groups.json"}));
}

// An absent file reads as a success holding empty text, while a file that exists but cannot be
// read or decoded is an error. Callers depend on this difference to tell a new vault from a
// damaged one.
TEST_F(StorageTest, ReadingTellsAbsentFromUnreadable) {
    EXPECT_EQ(*read_data_file(app, kGroupsFile), "");  // no folder at all
    write_data("groups.json", " [] \n");
    EXPECT_EQ(*read_data_file(app, kGroupsFile), " [] \n");  // unchanged, untrimmed

    fs::create_directories(data_dir() / "passwords.enc");  // a folder where the file belongs
    auto folder = read_data_file(app, kPasswordsFile);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().text(), "读取文件失败: Is a directory (os error 21)");

    // Six ASCII bytes, {"a":" at indexes 0 to 5, come before the stray 0xFF, hence index 6 in the
    // message.
    write_data("settings.json", "{\"a\":\"\xFF\"}");
    auto bad = read_data_file(app, kSettingsFile);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(), "读取文件失败: invalid utf-8 sequence of 1 bytes from index 6");
}

TEST_F(StorageTest, DataFolderInPlaceOfAFileIsAnErrorNotAnEmptyVault) {
    // The data folder path is a plain file: looking inside it is not "absent".
    fs::create_directories(data_dir().parent_path());
    { std::ofstream(data_dir()) << "x"; }
    auto read = read_data_file(app, kPasswordsFile);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text(), "读取文件失败: Not a directory (os error 20)");
    // Writing stops earlier, at the step that creates the folder, so the prefix differs from the
    // read's although the system error is the same.
    auto write = write_data_file(app, kPasswordsFile, "x");
    ASSERT_FALSE(write);
    EXPECT_EQ(write.error().text(), "创建目录失败: Not a directory (os error 20)");
}

TEST_F(StorageTest, FailedWriteLeavesTheOldFileWhole) {
    const std::string old_text(1000, 'o');
    ASSERT_TRUE(write_data_file(app, kPasswordsFile, old_text));
    // A file-size limit makes the write itself fail half-way, as a full disk would.
    struct sigaction ignore {
    }, previous{};
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
    // the write returns error 27 instead.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process can raise the
    // soft one again afterwards.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto written = write_data_file(app, kPasswordsFile, std::string(100000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    // A failed ASSERT leaves the test at once, so the limit and the signal handler are restored
    // before this first check.
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "写入文件失败: File too large (os error 27)");
    EXPECT_EQ(read_data("passwords.enc"), old_text);
    // The partly written new text must not remain under a temporary name either.
    EXPECT_EQ(folder_listing(data_dir()), (std::vector<std::string>{"passwords.enc"}));
}

// The name comes back byte for byte, including a final line feed, and an empty file gives an empty
// name. Only a missing file or invalid UTF-8 gives "default", so callers must check the name
// before using it as a path.
TEST_F(StorageTest, CurrentSpaceNameIsTakenUnchanged) {
    EXPECT_EQ(current_space_name(app), "default");
    write_data("current_space.txt", "archive_20260101_000000\n");
    EXPECT_EQ(current_space_name(app), "archive_20260101_000000\n");
    write_data("current_space.txt", "");
    EXPECT_EQ(current_space_name(app), "");
    write_data("current_space.txt", "\xFF");
    EXPECT_EQ(current_space_name(app), "default");
}

TEST_F(StorageTest, SingleFolderNames) {
    for (const char* good : {"archive_20261214_153005", "Default", "我的密码本", "a b"}) {
        EXPECT_TRUE(is_single_folder_name(good)) << good;
    }
    // The elements are std::string so that the entry with an embedded NUL keeps all three bytes; a
    // plain C string would end after "a" and look valid.
    for (const std::string& bad : std::vector<std::string>{
             "", ".", "..", "a/b", "a\\b", "c:", "a\nb", std::string("a\0b", 3), "\x7f"}) {
        EXPECT_FALSE(is_single_folder_name(bad)) << bad;
    }
}

// Fixture for archive_current_space, which copies the current files into a folder below spaces().
class ArchiveTest : public StorageTest {
  protected:
    // 1797262205 seconds after the epoch is 2026-12-14 15:30:05 UTC, which gives the name
    // archive_20261214_153005. TZ is set before tzset so that local time conversion uses UTC.
    ArchiveTest() : clock_([] { return TimePoint{std::chrono::seconds{1797262205}}; }) {
        env_.set("TZ", "UTC");
        ::tzset();
    }
    ~ArchiveTest() override { ::tzset(); }
    fs::path spaces() const { return data_dir() / "spaces"; }
    ScopedClock clock_;
};

// Groups alone, without master.key or passwords.enc, are not worth an archive. The call succeeds
// with an empty optional and does not even create the spaces folder.
TEST_F(ArchiveTest, NothingToLoseArchivesNothing) {
    write_data("groups.json", "[]");
    write_data("current_space.txt", "mine");
    auto archived = archive_current_space(app);
    ASSERT_TRUE(archived);
    EXPECT_EQ(*archived, std::nullopt);
    EXPECT_FALSE(fs::exists(spaces()));
}

TEST_F(ArchiveTest, DefaultSpaceGetsTimestampedNamesThatNeverCollide) {
    write_data("master.key", "hash");
    write_data("passwords.enc", "vault");
    write_data("device.id", "id");
    // The first star unwraps the result, the second the optional name. The clock stands still and
    // the source files stay in place, so each repeat meets the same timestamp and takes the next
    // suffix, starting at _2.
    EXPECT_EQ(**archive_current_space(app), "archive_20261214_153005");
    EXPECT_EQ(**archive_current_space(app), "archive_20261214_153005_2");
    EXPECT_EQ(**archive_current_space(app), "archive_20261214_153005_3");
    // device.id is left out of the archive.
    EXPECT_EQ(folder_listing(spaces() / "archive_20261214_153005"),
              (std::vector<std::string>{"master.key", "passwords.enc"}));
}

TEST_F(ArchiveTest, VaultWithoutMasterKeyIsArchivedToo) {
    write_data("passwords.enc", "vault");
    EXPECT_EQ(**archive_current_space(app), "archive_20261214_153005");
}

// A named space is merged into its existing folder: master.key is overwritten, settings.json is
// added, and groups.json survives because the data folder has no newer one. "Default" counts as a
// name of its own, unlike the lower-case "default".
TEST_F(ArchiveTest, RestoredSpaceIsArchivedUnderItsOwnName) {
    write_data("master.key", "new hash");
    write_data("settings.json", "{}");
    write_data("current_space.txt", "Default");
    fs::create_directories(spaces() / "Default");
    std::ofstream(spaces() / "Default" / "groups.json") << "old groups";
    std::ofstream(spaces() / "Default" / "master.key") << "old hash";
    EXPECT_EQ(**archive_current_space(app), "Default");
    EXPECT_EQ(folder_listing(spaces() / "Default"),
              (std::vector<std::string>{"groups.json", "master.key", "settings.json"}));
    std::ifstream key(spaces() / "Default" / "master.key");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(key), {}), "new hash");
}

TEST_F(ArchiveTest, UnsafeCurrentSpaceNamesFallBackToTimestamp) {
    write_data("master.key", "hash");
    for (const char* name : {"", "..", "../../etc", "default"}) {
        SCOPED_TRACE(name);
        write_data("current_space.txt", name);
        auto archived = archive_current_space(app);
        ASSERT_TRUE(archived);
        // Archives pile up over the loop, so later names carry a suffix and only the prefix is
        // compared. Searching with rfind from position 0 can match only at the start.
        EXPECT_EQ(archived->value().rfind("archive_20261214_153005", 0), 0u);
    }
    // Joined to the spaces folder, ".." would mean the data folder itself; the listing shows that
    // no archived copy landed there.
    EXPECT_EQ(folder_listing(data_dir()),
              (std::vector<std::string>{"current_space.txt", "master.key", "spaces"}));
}

TEST_F(ArchiveTest, FailedCopyNamesTheFileAndKeepsEarlierCopies) {
    write_data("master.key", "hash");
    fs::create_directories(data_dir() / "passwords.enc");  // cannot be read as a file
    auto archived = archive_current_space(app);
    ASSERT_FALSE(archived);
    EXPECT_EQ(archived.error().text(), "同步文件 passwords.enc 失败: Is a directory (os error 21)");
    // master.key is copied before passwords.enc, and a later failure does not roll it back.
    EXPECT_EQ(folder_listing(spaces() / "archive_20261214_153005"),
              (std::vector<std::string>{"master.key"}));
}

TEST_F(ArchiveTest, LinkInPlaceOfAnArchiveFolderIsRefusedNotFollowed) {
    write_data("master.key", "hash");
    write_data("passwords.enc", "vault");
    const fs::path outside = temp_.path() / "outside";
    struct Case {
        const char* name;
        const char* current_space;
        // Where the symbolic link is planted: at the spaces folder itself or one level below it.
        fs::path link;
    };
    const Case cases[] = {
        {"spaces folder", "default", spaces()},
        {"named space folder", "mine", spaces() / "mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a symbolic link deletes the link and not its target, so this also clears the
        // first case's link.
        fs::remove_all(spaces());
        fs::remove_all(outside);
        fs::create_directories(outside);
        fs::create_directories(c.link.parent_path());
        fs::create_directory_symlink(outside, c.link);
        write_data("current_space.txt", c.current_space);
        auto archived = archive_current_space(app);
        ASSERT_FALSE(archived);
        EXPECT_EQ(archived.error().text(), "创建封存目录失败: Not a directory (os error 20)");
        // An empty target proves that nothing was written through the link, and the next check
        // that the link was not replaced by a folder.
        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_TRUE(fs::is_symlink(c.link));
    }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST_F(StorageTest, DataFolderLockIsProcessWideAndReentrant) {
    auto held = lock_data_folder();
    auto again = lock_data_folder();  // a service inside a command that holds it
    bool taken_elsewhere = true;
    // The attempt needs a second thread, because the owning thread could simply take a reentrant
    // lock again. Joining before the flag is read avoids a data race.
    std::thread other(
        [&] { taken_elsewhere = std::unique_lock(*held.mutex(), std::try_to_lock).owns_lock(); });
    other.join();
    EXPECT_FALSE(taken_elsewhere);
    // Both levels must be released before another thread can own the lock.
    again.unlock();
    held.unlock();
    std::thread after([&] { taken_elsewhere = lock_data_folder().owns_lock(); });
    after.join();
    EXPECT_TRUE(taken_elsewhere);
}

// Plain files and links are skipped, even a link that points to a real folder. The order is
// unspecified, hence the sort, and a missing parent gives an empty list instead of an error.
TEST_F(StorageTest, ListsOnlyRealSubfolders) {
    fs::create_directories(data_dir() / "spaces" / "archive_1");
    fs::create_directories(data_dir() / "spaces" / "archive_2");
    fs::create_directory_symlink(data_dir() / "spaces" / "archive_1",
                                 data_dir() / "spaces" / "link");
    std::ofstream(data_dir() / "spaces" / "file") << "x";
    auto names = list_folder_names(data_dir() / "spaces", "读取失败");
    ASSERT_TRUE(names);
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{"archive_1", "archive_2"}));
    EXPECT_TRUE(list_folder_names(data_dir() / "none", "读取失败")->empty());
}

}  // namespace
}  // namespace korvane
