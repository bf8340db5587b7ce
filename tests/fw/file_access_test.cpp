// The page's file access: the picked-path allow-list and the four whole-file operations.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korvane/fw/allow_list.h"
#include "korvane/fw/base64.h"
#include "korvane/fw/plugins.h"
#include "temp_folder.h"

namespace korvane::fw {
namespace {

namespace fs = std::filesystem;

// Keeps the files a user would pick under home/ and the app's own data folder beside it. allow_ is
// shared by the direct check() calls and by run(), so the picks a test adds decide which paths the
// file operations accept.
class FileAccessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // With an empty root_ the next lines would create home/ and data/ relative to the working
        // directory, so setup stops here.
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "home");
        fs::create_directories(data_dir());
        // Picks have to name the page load they belong to, so the number is kept for the
        // add_opened() and add_saved() calls in the tests.
        generation_ = allow_.begin_page_load();
    }
    fs::path data_dir() const { return root_ / "data" / "com.korvane.password-manager"; }
    // SetUp() creates only the first of these three folders; the config and cache folders are
    // protected by path without existing on disk.
    std::vector<fs::path> protected_dirs() const {
        return {data_dir(), root_ / "config" / "com.korvane.password-manager",
                root_ / "cache" / "com.korvane.password-manager"};
    }
    // The temporary stream closes at the end of its statement, so the file is complete when its
    // path is returned. Binary mode keeps NUL and non-ASCII bytes as given.
    std::string file(const std::string& name, const std::string& contents) const {
        const fs::path p = root_ / "home" / name;
        std::ofstream(p, std::ios::binary) << contents;
        return p.string();
    }
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    Reply run(const std::string& op, nlohmann::json args) {
        return run_fs_operation(op, std::move(args), allow_, protected_dirs());
    }

    // root_ is a reference bound to temp_.path(), and members are initialised in declaration
    // order, so temp_ must stay above it.
    testing::TempFolder temp_{"korvane-fw-files"};
    const fs::path& root_ = temp_.path();
    AllowList allow_;
    std::uint64_t generation_ = 0;
};

TEST_F(FileAccessTest, AdmitsOnlyPickedPathsForTheirOwnAccess) {
    const std::string opened = file("in.csv", "a,b\n");
    // No file is created here: a save target may be admitted before it exists.
    const std::string saved = (root_ / "home" / "export").string();
    const std::string linked = (root_ / "home" / "link.json").string();
    // The link sits in home/ but leads into the data folder, so looking at its spelling alone
    // would let it pass.
    fs::create_symlink(data_dir() / "settings.json", linked);
    std::ofstream(data_dir() / "settings.json") << "{}";
    const std::string inside = (data_dir() / "passwords.enc").string();
    std::ofstream(inside) << "x";

    allow_.add_opened(generation_, opened);
    allow_.add_opened(generation_, linked);
    allow_.add_opened(generation_, inside);
    // The two filter extensions admit export.xlsx and export.csv besides export itself, while
    // export.exe stays refused.
    allow_.add_saved(generation_, saved, {"xlsx", "csv"});

    struct Case {
        const char* name;
        std::string path;
        Access access;
        bool ok;
    };
    // A pick grants one direction: opened paths may be read but not written, saved paths the
    // reverse. The NUL case passes an explicit length of 2, because a plain literal "\0x" would
    // end at its first byte and append nothing, leaving the admitted path unchanged.
    const Case cases[] = {
        {"opened, read", opened, Access::kRead, true},
        {"opened, written", opened, Access::kWrite, false},
        {"saved, written", saved, Access::kWrite, true},
        {"saved + filter extension", saved + ".xlsx", Access::kWrite, true},
        {"saved + other filter extension", saved + ".csv", Access::kWrite, true},
        {"saved, read", saved, Access::kRead, false},
        {"saved + unlisted extension", saved + ".exe", Access::kWrite, false},
        {"never picked", "/etc/passwd", Access::kRead, false},
        {"relative", "home/in.csv", Access::kRead, false},
        {"with NUL", opened + std::string("\0x", 2), Access::kRead, false},
        {"empty", "", Access::kRead, false},
        {"picked inside the data folder", inside, Access::kRead, false},
        {"picked link into the data folder", linked, Access::kRead, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = allow_.check(c.path, c.access, protected_dirs());
        EXPECT_EQ(got.ok(), c.ok);
        if (!c.ok) {
            // The refusal repeats the path exactly as it was asked for, including an empty one or
            // one with a NUL inside.
            EXPECT_EQ(got.error().text(), "forbidden path: " + c.path);
        }
    }
}

// Picks belong to one page load. Starting a new load drops the earlier ones, and an addition that
// carries the old number has no effect.
TEST_F(FileAccessTest, AReloadForgetsPicksAndLateAnswers) {
    const std::string opened = file("in.csv", "x");
    allow_.add_opened(generation_, opened);
    ASSERT_TRUE(allow_.check(opened, Access::kRead, protected_dirs()).ok());

    const std::uint64_t next = allow_.begin_page_load();
    EXPECT_FALSE(allow_.check(opened, Access::kRead, protected_dirs()).ok());
    // A dialog opened before the reload and answered after it admits nothing.
    allow_.add_opened(generation_, opened);
    // The late save answer is tried as well, since it would otherwise grant the write access
    // checked two lines below.
    allow_.add_saved(generation_, opened, {});
    EXPECT_FALSE(allow_.check(opened, Access::kRead, protected_dirs()).ok());
    EXPECT_FALSE(allow_.check(opened, Access::kWrite, protected_dirs()).ok());
    // The same path is admitted again once the pick carries the current number, so the refusals
    // above were due to the load and not to the file.
    allow_.add_opened(next, opened);
    EXPECT_TRUE(allow_.check(opened, Access::kRead, protected_dirs()).ok());
}

TEST_F(FileAccessTest, ReadsAndWritesWholeFiles) {
    const std::string text = file("notes.txt", "h\xC3\xA9llo\n");
    // The length is given because the data starts with a NUL, which would end an ordinary string
    // literal at once.
    const std::string binary = file("blob.bin", std::string("\0\xFF\x01", 3));
    const std::string out_text = (root_ / "home" / "out.txt").string();
    const std::string out_bin = (root_ / "home" / "out.bin").string();
    allow_.add_opened(generation_, text);
    allow_.add_opened(generation_, binary);
    allow_.add_saved(generation_, out_text, {});
    allow_.add_saved(generation_, out_bin, {});

    auto read_text = run("read_text_file", {{"path", text}});
    ASSERT_TRUE(read_text.ok()) << read_text.error().text();
    EXPECT_EQ(read_text.value(), "h\xC3\xA9llo\n");
    auto read_bin = run("read_file", {{"path", binary}});
    ASSERT_TRUE(read_bin.ok());
    // Binary files travel as Base64: the bytes 00 FF 01 split into the 6-bit values 0, 15, 60 and
    // 1, which are written A, P, 8 and B.
    EXPECT_EQ(read_bin.value(), "AP8B");

    auto wrote = run("write_text_file", {{"path", out_text}, {"contents", "first"}});
    ASSERT_TRUE(wrote.ok()) << wrote.error().text();
    EXPECT_TRUE(wrote.value().is_null());
    // The second text is shorter than the first on purpose: overwriting in place without cutting
    // the file would leave "2irst".
    ASSERT_TRUE(run("write_text_file", {{"path", out_text}, {"contents", "2"}}).ok());
    EXPECT_EQ(slurp(out_text), "2");  // replaced whole, not appended or left longer
    struct stat st {};
    ASSERT_EQ(::stat(out_text.c_str(), &st), 0);
    // A file that the write creates is readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An existing file keeps its mode.
    ::chmod(out_text.c_str(), 0644);
    // Replacing the contents must not reset the permissions to the 0600 used for new files.
    ASSERT_TRUE(run("write_text_file", {{"path", out_text}, {"contents", "3"}}).ok());
    ASSERT_EQ(::stat(out_text.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // The reverse of the read above: the four characters are decoded and three raw bytes reach the
    // disk.
    ASSERT_TRUE(run("write_file", {{"path", out_bin}, {"data", "AP8B"}}).ok());
    EXPECT_EQ(slurp(out_bin), std::string("\0\xFF\x01", 3));
}

TEST_F(FileAccessTest, FailuresCarryTheirTexts) {
    // E9 is an accented e in Latin-1, but in UTF-8 it opens a three-byte sequence. Here the file
    // ends right after it, so the text is invalid.
    const std::string latin1 = file("latin1.txt", "caf\xE9");
    const std::string folder = (root_ / "home" / "folder").string();
    fs::create_directory(folder);
    const std::string gone = (root_ / "home" / "gone.txt").string();
    const std::string no_parent = (root_ / "home" / "missing" / "x.txt").string();
    const std::string dir_as_file = (root_ / "home" / "dir.txt").string();
    fs::create_directory(dir_as_file);
    const std::string out = (root_ / "home" / "out.bin").string();
    for (const auto& p : {latin1, folder, gone}) allow_.add_opened(generation_, p);
    // These targets are admitted for writing, so the failures expected for them come from the
    // arguments or the file system and not from the allow list.
    for (const auto& p : {no_parent, dir_as_file, out}) allow_.add_saved(generation_, p, {});

    struct Case {
        const char* op;
        nlohmann::json args;
        std::string error;
    };
    // The expected texts are compared whole, so a change of wording breaks this table. "AP8" fails
    // because padded Base64 comes in groups of four characters. The last case has valid data but a
    // path that was picked for reading only, hence the refusal by path.
    const Case cases[] = {
        {"read_text_file", {{"path", latin1}}, "invalid UTF-8 in " + latin1},
        {"read_text_file", {{"path", folder}}, "failed to read " + folder + ": Is a directory"},
        {"read_file", {{"path", gone}}, "failed to read " + gone + ": No such file or directory"},
        {"write_text_file",
         {{"path", no_parent}, {"contents", "x"}},
         "failed to write " + no_parent + ": No such file or directory"},
        {"write_text_file",
         {{"path", dir_as_file}, {"contents", "x"}},
         "failed to write " + dir_as_file + ": Is a directory"},
        {"write_file",
         {{"path", out}, {"data", "AP8"}},
         "invalid args `data` for command `plugin:fs|write_file`: invalid Base64"},
        {"write_file",
         {{"path", out}},
         "invalid args `data` for command `plugin:fs|write_file`: command plugin:fs|write_file "
         "missing required key data"},
        {"read_file", nlohmann::json::object(),
         "invalid args `path` for command `plugin:fs|read_file`: command plugin:fs|read_file "
         "missing required key path"},
        {"read_file",
         {{"path", 7}},
         "invalid args `path` for command `plugin:fs|read_file`: invalid type: integer, "
         "expected a string"},
        {"write_file", {{"path", latin1}, {"data", "AA=="}}, "forbidden path: " + latin1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto got = run(c.op, c.args);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().text(), c.error);
    }
    // Both write_file calls on this path failed on their data argument, and neither may leave an
    // empty file behind.
    EXPECT_FALSE(fs::exists(out));
}

// Being on the allow list is not enough: the path must also lead to a regular file, and a write
// must not pass through a link in its last component.
TEST_F(FileAccessTest, PicksThatAreNotPlainFilesFailAtOnceAndLinksAreNeverFollowed) {
    const std::string vault = (data_dir() / "passwords.enc").string();
    std::ofstream(vault) << "vault";
    const std::string fifo = (root_ / "home" / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string to_vault = (root_ / "home" / "export.json").string();
    fs::create_symlink(vault, to_vault);
    // The target does not exist, so a write that followed this link would create planted.csv
    // inside the data folder.
    const std::string dangling = (root_ / "home" / "new.csv").string();
    fs::create_symlink(data_dir() / "planted.csv", dangling);
    const std::string device = "/dev/null";
    for (const auto& p : {fifo, device}) allow_.add_opened(generation_, p);
    // The links are added as save targets so that the write itself has to refuse them.
    for (const auto& p : {fifo, to_vault, dangling}) allow_.add_saved(generation_, p, {});

    struct Case {
        const char* op;
        std::string path;
        std::string error;
    };
    // "Too many levels of symbolic links" is the system text for ELOOP, the error open() gives
    // with O_NOFOLLOW when the last component is a link.
    const Case cases[] = {
        // A pipe with no writer: opening it for reading used to wait forever.
        {"read_file", fifo, "failed to read " + fifo + ": not a regular file"},
        {"read_text_file", device, "failed to read " + device + ": not a regular file"},
        {"write_text_file", fifo, "failed to write " + fifo + ": not a regular file"},
        {"write_text_file", to_vault,
         "failed to write " + to_vault + ": Too many levels of symbolic links"},
        {"write_text_file", dangling,
         "failed to write " + dangling + ": Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // One argument object serves reads and writes alike; the reads still answer with their own
        // failure although contents is present.
        const auto got = run(c.op, {{"path", c.path}, {"contents", "exported"}});
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().text(), c.error);
    }
    // The link's target keeps its old contents, and the link itself must not have been replaced by
    // a new file either.
    EXPECT_EQ(slurp(vault), "vault");
    EXPECT_TRUE(fs::is_symlink(to_vault));
    EXPECT_FALSE(fs::exists(data_dir() / "planted.csv"));
    // The three entries are pipe, export.json and new.csv. A fourth would be a leftover from a
    // failed write.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "home"), fs::directory_iterator()), 3);
}

// The limit holds in both directions, and each test size is exactly one byte over it.
TEST_F(FileAccessTest, RefusesFilesOverTheCap) {
    // The file starts with a single byte and is then stretched to its full size. The inner block
    // closes the stream before truncate() runs.
    const std::string big = (root_ / "home" / "big.bin").string();
    { std::ofstream(big, std::ios::binary).put('x'); }
    // A sparse file costs no disk space.
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxPageFileBytes + 1)), 0);
    allow_.add_opened(generation_, big);
    const auto got = run("read_file", {{"path", big}});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().text(), "file too large: " + big);

    const std::string out = (root_ / "home" / "out.txt").string();
    allow_.add_saved(generation_, out, {});
    const auto wrote = run("write_text_file",
                           {{"path", out}, {"contents", std::string(kMaxPageFileBytes + 1, 'a')}});
    ASSERT_FALSE(wrote.ok());
    EXPECT_EQ(wrote.error().text(), "file too large: " + out);
    // The oversized text is refused without leaving even an empty file at the target.
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace korvane::fw
