// Start-up pieces that need no display: the 8 MiB context thread and its fatal path, and the
// atomic replace used for the window-state file.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "korvane/fw/atomic_file.h"
#include "korvane/fw/builder.h"
#include "temp_folder.h"

namespace korvane::fw {
namespace {

namespace fs = std::filesystem;

// The callback looks at the thread it runs on and writes what it finds into locals of the test.
// Reading them afterwards relies on build_context_on_thread returning after the callback has
// finished.
TEST(ContextThread, BuildsOnAnEightMebibyteThreadNamedForIt) {
    std::size_t stack = 0;
    char name[16] = {};
    const GeneratedContext context = build_context_on_thread([&] {
        pthread_attr_t attr;
        // Reports the attributes of the running thread, not the defaults, and fills an object that
        // has to be destroyed again.
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        pthread_getname_np(pthread_self(), name, sizeof name);
        GeneratedContext c;
        c.config.window.title = "built";
        return c;
    });
    EXPECT_EQ(context.config.window.title, "built");
    // 8 * 1024 * 1024 = 8388608. The comparison is a lower bound because the system may round the
    // size up.
    EXPECT_GE(stack, 8388608u);
    // Fifteen characters plus the terminator fill the 16-byte limit for Linux thread names
    // exactly, so a longer name could not be set.
    EXPECT_STREQ(name, "korvane-context");
}

// EXPECT_EXIT runs the statement in a child process and matches its exit code and stderr, so the
// test program itself survives. GoogleTest runs suites whose names end in DeathTest first, before
// other tests can leave threads behind.
TEST(ContextThreadDeathTest, AFailureWhileBuildingEndsWithCode101) {
    EXPECT_EXIT(
        (void)build_context_on_thread([]() -> GeneratedContext { throw std::runtime_error("boom"); }),
        ::testing::ExitedWithCode(101),
        "korvane: the generated context failed during creation: boom");
}

// Gives each test its own temporary folder. root_ refers into temp_ and must stay declared after
// it.
class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(root_.empty()); }
    // A file that cannot be opened reads as an empty string, so compare the result with non-empty
    // text where existence matters.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    testing::TempFolder temp_{"korvane-fw-replace"};
    const fs::path& root_ = temp_.path();
};

// The first text is longer on purpose: overwriting in place without truncating would leave its
// tail behind "second". The data folder does not exist beforehand, so replace_file has to create
// it too.
TEST_F(ReplaceFileTest, ReplacesWholeAndCreatesAPrivateFolder) {
    const fs::path file = root_ / "data" / ".window-state.json";
    ASSERT_TRUE(replace_file(file, "first, longer text").ok());
    ASSERT_TRUE(replace_file(file, "second").ok());
    EXPECT_EQ(slurp(file), "second");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((root_ / "data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // One entry in the folder means that no temporary file from either write remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "data"), fs::directory_iterator()), 1);
}

TEST_F(ReplaceFileTest, AFailedReplaceLeavesTheTargetAndNoTemporaryFile) {
    // A folder where the file should be: the rename fails, as a full disk or a lost race would.
    const fs::path target = root_ / "state.json";
    // The inner folder gives the target some content, so the test can see that the failed replace
    // left it untouched.
    fs::create_directories(target / "keep");
    const auto result = replace_file(target, "new");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text(), "failed to write " + target.string() + ": Is a directory");
    EXPECT_TRUE(fs::is_directory(target / "keep"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

// Unlike replace_file, this function does not create the parent folder: a missing one is reported
// as ENOENT. The caller gets the plain errno value instead of a message.
TEST_F(ReplaceFileTest, TheLowLevelReplaceReportsTheFailedStepsErrnoAndCreatesNothing) {
    struct Case {
        const char* name;
        fs::path target;
        int errnum;
    };
    fs::create_directories(root_ / "taken" / "keep");
    const Case cases[] = {
        {"missing folder", root_ / "missing" / "file", ENOENT},
        {"folder in place of the file", root_ / "taken", EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replace_file_atomically(c.target, "new").value(), c.errnum);
    }
    EXPECT_FALSE(fs::exists(root_ / "missing"));
    EXPECT_TRUE(fs::is_directory(root_ / "taken" / "keep"));
    // Just "taken" is left in the root, so neither failure left a temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

// The rename puts a new file in place of the link itself. Writing through the link would have
// changed a file outside the data folder.
TEST_F(ReplaceFileTest, ALinkAtTheTargetIsReplacedNotFollowed) {
    const fs::path outside = root_ / "outside.txt";
    { std::ofstream(outside) << "elsewhere"; }
    fs::create_directories(root_ / "data");
    const fs::path target = root_ / "data" / "settings.json";
    fs::create_symlink(outside, target);
    // The result is an error value, so false means success here.
    ASSERT_FALSE(replace_file_atomically(target, "new"));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(slurp(target), "new");
    EXPECT_EQ(slurp(outside), "elsewhere");
}

// A leftover has a leading dot, then a name, then ".tmp-" and six letters or digits. The kept
// names each miss one part: "abc" is too short, "x.tmp-abcdef" has no leading dot, and "abc_ef"
// contains an underscore.
TEST_F(ReplaceFileTest, LeftoverTemporariesAreRemovedAndNothingElse) {
    // What a write cut short leaves, beside names that only look alike.
    const fs::path dir = root_ / "data";
    // This folder and the link below have names that fit the pattern completely, so their file
    // type is what spares them.
    fs::create_directories(dir / ".groups.json.tmp-Folder");
    const char* const leftovers[] = {".passwords.enc.tmp-a1B2c3", ".master.key.tmp-ZZZZZZ"};
    const char* const kept[] = {"passwords.enc", ".passwords.enc.tmp-abc", "x.tmp-abcdef",
                                ".passwords.enc.tmp-abc_ef", ".restore-new.master.key"};
    for (const char* name : leftovers) std::ofstream(dir / name) << "partial";
    for (const char* name : kept) std::ofstream(dir / name) << "keep";
    fs::create_symlink(root_ / "elsewhere", dir / ".settings.json.tmp-Link00");
    ASSERT_TRUE(replace_file(dir / "groups.json", "[]").ok());

    remove_replace_temporaries(dir);

    for (const char* name : leftovers) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir / ".groups.json.tmp-Folder"));
    // Checked with is_symlink because the link points to nothing: exists follows links and would
    // report false although the link is still there.
    EXPECT_TRUE(fs::is_symlink(dir / ".settings.json.tmp-Link00"));
    EXPECT_EQ(slurp(dir / "groups.json"), "[]");
}

}  // namespace
}  // namespace korvane::fw
