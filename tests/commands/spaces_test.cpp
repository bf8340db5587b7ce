/*
 * Covers the life of archived vaults under "spaces": listing them, deleting one, restoring one in
 * place of the live vault, and the full reset that archives the live vault first. Tests lay out
 * plain files, run a command and compare whole folders through files_in, so an extra or missing
 * file fails as well. "current_space.txt" ties the steps together: it names the archive the live
 * vault came from, hides that archive from the list, and makes a later restore or reset write the
 * vault back into it. The last test repeats the cycle with real encrypted vaults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "dao/settings.h"
#include "model/settings.h"
#include "service/password.h"
#include "support/core_test.h"
#include "support/folder_files.h"
#include "util/crypto.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Files;
using testing::files_in;
using testing::write_files;

// Restore gives this one answer for a missing folder, a malformed name, a plain file and a link,
// so the reply does not tell them apart.
const char* const kNoSuchArchive = R"({"ok":false,"error":"历史密码本不存在"})";
const char* const kNull = R"({"ok":true,"value":null})";

class SpacesCommand : public testing::CoreTest {
  protected:
    fs::path spaces() const { return data_dir() / "spaces"; }
    std::string text(const std::string& cmd, const std::string& archive_name) {
        return call(cmd, {{"archiveName", archive_name}});
    }
    json listed() { return call_json("list_spaces").at("value"); }

    // Sets up a real vault under `password` holding one entry named `website`.
    void make_vault(const std::string& password, const std::string& website) {
        auto hash = hash_password(password);
        ASSERT_TRUE(hash.ok());
        write_data("master.key", *hash);
        state().master_password_hash.set(*hash);
        unlock();
        // The website doubles as the id, which makes the entry recognisable after its vault has
        // been archived and restored.
        const json entries = json::array({{{"id", website}, {"website", website}}});
        ASSERT_TRUE(save_password_entries(app, state(), entries, password).ok());
    }

    // The website of the live vault's only entry, opened with `password`.
    std::string only_website(const std::string& password) {
        // Restore and reset close the session, so it is opened by hand before loading.
        unlock();
        auto entries = load_password_entries(app, state(), password);
        // Failures come back as text in place of the website, so the caller's comparison prints
        // the reason.
        if (!entries.ok()) return entries.error().text();
        if (entries->size() != 1) return entries->dump();
        return (*entries)[0].at("website");
    }

    // The contents are mere markers, not a real hash or vault. That is enough for tests that
    // follow files from folder to folder, but not for ones that verify a password or open entries.
    const Files live_ = {{"master.key", "hash-live"},
                         {"passwords.enc", "vault-live"},
                         {"groups.json", "groups-live"},
                         {"settings.json", R"({"ui":{"theme":"light"}})"},
                         {"device.id", "device-1"}};
};

TEST_F(SpacesCommand, ListsOnlyRealArchiveFoldersNewestFirst) {
    EXPECT_EQ(call("list_spaces"), R"({"ok":true,"value":[]})");
    EXPECT_EQ(call("get_current_space"), R"({"ok":true,"value":"default"})");

    // Three of these six names qualify, the bare prefix "archive_" among them. "vault" lacks the
    // prefix, "Archive_" differs in case and the last name contains a tab.
    for (const char* folder : {"archive_20250101_000000", "archive_20261214_153005", "archive_",
                               "vault", "Archive_20270101_000000", "archive_x\ty"}) {
        fs::create_directories(spaces() / folder);
    }
    // This file and the link below bear well-formed names of the year 2099, so they would head the
    // list if the kind of entry were not checked.
    write_files(spaces(), {{"archive_20990101_000000", "a plain file"}});
    fs::create_directory_symlink(spaces() / "vault", spaces() / "archive_20990102_000000");
    // Newest first follows from sorting the names in descending order, as the stamp runs from year
    // to second. "archive_" is a prefix of the others and comes last.
    EXPECT_EQ(listed(), json({"archive_20261214_153005", "archive_20250101_000000", "archive_"}));

    write_data("current_space.txt", "archive_20250101_000000");
    // The current space is left out of the list, since its vault is the live one.
    EXPECT_EQ(listed(), json({"archive_20261214_153005", "archive_"}));
    EXPECT_EQ(call_json("get_current_space").at("value"), "archive_20250101_000000");

    // With a line end the file names another space, so the archive is listed again.
    write_data("current_space.txt", "archive_20250101_000000\n");
    // The marker is taken as it stands, without trimming, so the name with a line end matches no
    // folder.
    EXPECT_EQ(listed().size(), 3u);
    EXPECT_EQ(call_json("get_current_space").at("value"), "archive_20250101_000000\n");
}

TEST_F(SpacesCommand, DeleteRemovesOneArchiveFolderAndNothingOutsideIt) {
    const fs::path outside = temp_.path() / "outside";
    write_files(outside, {{"keep.txt", "outside"}});
    write_files(spaces() / "vault", {{"master.key", "x"}});
    // Deleting "vault" has to remove this link without following it, or the files outside would go
    // too.
    fs::create_directory_symlink(outside, spaces() / "vault" / "link-out");
    write_files(spaces() / "sentinel", {{"master.key", "s"}});
    // The two bytes are the UTF-8 form of U+0085, a control character. The literal is split
    // because "b" would otherwise be read as another hex digit of the escape.
    fs::create_directories(spaces() /
                           "a\xC2\x85"
                           "b");
    write_files(spaces(), {{"archive_file", "plain"}});
    fs::create_directory_symlink(outside, spaces() / "archive_link");
    write_files(data_dir(), live_);

    // Several of these names would reach something real if used as a path: ".." the data folder,
    // "sentinel/../vault" an existing folder. The name with a zero byte needs an explicit length,
    // as a C string would end at "a".
    for (const std::string& name :
         std::vector<std::string>{"missing", "..", ".", "", "a\\b", "sentinel/../vault", "x:y",
                                  "a\nb", std::string("a\0b", 3),
                                  "a\xC2\x85"
                                  "b"}) {
        SCOPED_TRACE(name);
        // Refused names get the same null reply as a successful delete, so the checks after the
        // loop look at the folders themselves.
        EXPECT_EQ(text("delete_space", name), kNull);
    }
    EXPECT_TRUE(fs::exists(spaces() / "sentinel" / "master.key"));
    EXPECT_TRUE(fs::exists(spaces() / "a\xC2\x85"
                                      "b"));
    // The live files plus one entry for the "spaces" folder.
    EXPECT_EQ(files_in(data_dir()).size(), live_.size() + 1);

    EXPECT_EQ(text("delete_space", "vault"), kNull);
    EXPECT_FALSE(fs::exists(spaces() / "vault"));
    EXPECT_EQ(files_in(outside), (Files{{"keep.txt", "outside"}}));

    // A plain file is reported as an error and kept, although its name is acceptable.
    const char* not_a_folder =
        R"x({"ok":false,"error":"删除失败: Not a directory (os error 20)"})x";
    EXPECT_EQ(text("delete_space", "archive_file"), not_a_folder);
    EXPECT_TRUE(fs::exists(spaces() / "archive_file"));
    // A link goes as a link, to a folder or to nothing; its target stays.
    fs::create_symlink(temp_.path() / "nowhere", spaces() / "archive_dangling");
    for (const char* link : {"archive_link", "archive_dangling"}) {
        SCOPED_TRACE(link);
        EXPECT_EQ(text("delete_space", link), kNull);
        // is_symlink looks at the link itself. exists would follow it and be false for the
        // dangling link even before the delete.
        EXPECT_FALSE(fs::is_symlink(spaces() / link));
    }
    EXPECT_EQ(files_in(outside), (Files{{"keep.txt", "outside"}}));
}

TEST_F(SpacesCommand, LinkedSpacesFolderHoldsNoArchives) {
    const fs::path outside = temp_.path() / "outside";
    write_files(outside / "archive_victim", {{"master.key", "elsewhere"}});
    write_files(data_dir(), live_);
    // Here "spaces" itself is the link. "archive_victim" is a real folder with a proper name, so
    // nothing but the linked parent can be the reason for refusing it.
    fs::create_directory_symlink(outside, spaces());
    unlock();

    EXPECT_EQ(call("list_spaces"), R"({"ok":true,"value":[]})");
    EXPECT_EQ(text("delete_space", "archive_victim"), kNull);
    EXPECT_EQ(text("restore_space", "archive_victim"), kNoSuchArchive);
    EXPECT_EQ(files_in(outside / "archive_victim"), (Files{{"master.key", "elsewhere"}}));
    EXPECT_EQ(read_data("master.key"), "hash-live");
}

TEST_F(SpacesCommand, RestoreRefusesWhatIsNotAnArchiveFolderAndChangesNothing) {
    EXPECT_EQ(text("restore_space", "archive_20250101_000000"), kNoSuchArchive);
    // A refused restore does not create the "spaces" folder as a side effect.
    EXPECT_FALSE(fs::exists(spaces()));

    write_files(data_dir(), live_);
    write_files(spaces() / "archive_real", {{"master.key", "hash-real"}});
    write_files(spaces(), {{"archive_file", "plain"}});
    fs::create_directory_symlink(spaces() / "archive_real", spaces() / "archive_link");
    unlock();
    // A restore that archived the live vault before checking the name would add a folder here,
    // which the comparison after the loop would catch.
    const Files spaces_before = files_in(spaces());
    // "archive_link" leads to a real archive and is still refused, and "archive_real/.." would
    // resolve to the "spaces" folder.
    for (const std::string& name :
         std::vector<std::string>{"missing", "..", ".", "", "a\\b", "archive_real/..", "x:y",
                                  "archive_file", "archive_link", std::string("a\0b", 3),
                                  "a\xC2\x85"
                                  "b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(text("restore_space", name), kNoSuchArchive);
    }
    EXPECT_EQ(files_in(spaces()), spaces_before);
    EXPECT_EQ(files_in(data_dir()).size(), live_.size() + 1);
    EXPECT_EQ(read_data("master.key"), "hash-live");
    // The session closes when a restore takes place; a refused one leaves it open.
    EXPECT_TRUE(state().is_authenticated.get());
}

TEST_F(SpacesCommand, RestoreArchivesTheLiveVaultAndSwapsInExactlyTheArchivedOne) {
    write_files(data_dir(), live_);
    // The archive has no "passwords.enc" and no "groups.json", to show how a restore treats files
    // that the archive lacks.
    const Files archived = {{"master.key", "hash-A"},
                            {"settings.json", R"({"ui":{"theme":"dark"}})"}};
    write_files(spaces() / "archive_20200101_000000", archived);
    unlock();

    EXPECT_EQ(text("restore_space", "archive_20200101_000000"), kNull);

    // Memory has to follow the files: the session closes, and the hash and settings are those of
    // the restored vault. A hash kept from the old vault would check passwords against the wrong
    // one.
    EXPECT_FALSE(state().is_authenticated.get());
    EXPECT_EQ(state().master_password_hash.get(), "hash-A");
    EXPECT_EQ(state().settings.get().ui.theme, "dark");
    // The archive's vault without the live entries: a vault file it lacks is removed, while
    // the groups stay with the data folder.
    EXPECT_EQ(files_in(data_dir()), (Files{{"master.key", "hash-A"},
                                           {"settings.json", R"({"ui":{"theme":"dark"}})"},
                                           {"groups.json", "groups-live"},
                                           {"device.id", "device-1"},
                                           {"current_space.txt", "archive_20200101_000000"},
                                           {"spaces", "<folder>"}}));
    EXPECT_EQ(call_json("get_current_space").at("value"), "archive_20200101_000000");

    const json names = listed();
    // The restored archive is now current and hidden from the list, so the one name left is the
    // new archive of the former live vault.
    ASSERT_EQ(names.size(), 1u);
    const std::string stamp = names[0];
    // The prefix "archive_" has 8 characters, the date 8, the separator 1 and the time 6, which
    // makes 23.
    EXPECT_EQ(stamp.size(), 23u);
    Files former = live_;
    // The device id belongs to the data folder and does not go into an archive.
    former.erase("device.id");
    EXPECT_EQ(files_in(spaces() / stamp), former);
    // Restoring copies: the archive keeps its files and can be restored again.
    EXPECT_EQ(files_in(spaces() / "archive_20200101_000000"), archived);
}

TEST_F(SpacesCommand, RestoringTheCurrentSpaceKeepsItsVaultAndClosesTheSession) {
    write_files(data_dir(), live_);
    write_data("current_space.txt", "archive_mine");
    // The archive's files are older than the live ones on purpose. Copying them back over the live
    // vault would lose what changed since it was restored.
    write_files(spaces() / "archive_mine", {{"master.key", "older"}, {"passwords.enc", "older"}});
    unlock();

    EXPECT_EQ(text("restore_space", "archive_mine"), kNull);
    Files expected = live_;
    expected["current_space.txt"] = "archive_mine";
    expected["spaces"] = "<folder>";
    EXPECT_EQ(files_in(data_dir()), expected);
    // No second archive appears, because the live vault is written into the folder it came from.
    EXPECT_EQ(files_in(spaces()).size(), 1u);
    EXPECT_EQ(read_data("spaces/archive_mine/passwords.enc"), "vault-live");
    EXPECT_FALSE(state().is_authenticated.get());
}

TEST_F(SpacesCommand, FailedRestoreLeavesTheLiveFolderAsItWas) {
    // The two cases fail at different points: one on a file of the archive, the other on the
    // marker that names the current space.
    const struct {
        const char* name;
        std::string place_folder;  // made a non-empty folder before the restore
        std::string error;
    } cases[] = {
        {"archived settings are a folder", "spaces/archive_A/settings.json",
         "还原文件 settings.json 失败: Is a directory (os error 21)"},
        {"current space file is a folder", "current_space.txt",
         "写入空间标识失败: Is a directory (os error 21)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rows use the same folder, so it is rebuilt to keep the obstacle of the first out of
        // the second.
        fs::remove_all(data_dir());
        write_files(data_dir(), live_);
        write_files(spaces() / "archive_A",
                    {{"master.key", "hash-A"}, {"groups.json", "groups-A"}});
        write_files(data_dir() / c.place_folder, {{"x", "y"}});
        const Files before = files_in(data_dir());

        EXPECT_EQ(text("restore_space", "archive_A"), R"({"ok":false,"error":")" + c.error + "\"}");
        // The live files must be back with their old contents, and no marker may point at an
        // archive that was not restored.
        EXPECT_EQ(files_in(data_dir()), before);
        EXPECT_EQ(files_in(spaces() / "archive_A").count("master.key"), 1u);
    }
}

TEST_F(SpacesCommand, FullResetArchivesThenLeavesOnlyTheDeviceAndDefaultSettings) {
    write_files(data_dir(), live_);
    state().master_password_hash.set("hash-live");
    unlock();

    EXPECT_EQ(call("full_reset"), kNull);
    const json names = listed();
    ASSERT_EQ(names.size(), 1u);
    Files former = live_;
    former.erase("device.id");
    EXPECT_EQ(files_in(spaces() / names[0].get<std::string>()), former);

    // The expected text comes from the same function the settings are written with, so the test
    // does not depend on the layout of the file.
    const std::string defaults = *settings_file_text(app, default_settings());
    // Unlike a restore, a reset also removes "groups.json"; the copy made in the archive is then
    // the one left.
    EXPECT_EQ(
        files_in(data_dir()),
        (Files{{"device.id", "device-1"}, {"settings.json", defaults}, {"spaces", "<folder>"}}));
    EXPECT_EQ(state().master_password_hash.get(), std::nullopt);
    EXPECT_FALSE(state().is_authenticated.get());

    // Nothing left to lose: the second reset archives nothing.
    EXPECT_EQ(call("full_reset"), kNull);
    EXPECT_EQ(listed().size(), 1u);
}

TEST_F(SpacesCommand, FullResetBeforeSetUpOnlyClearsFilesAndWritesDefaults) {
    // There is no "master.key", so there is no vault to archive: the files are cleared without
    // creating "spaces".
    write_data("groups.json", "[]");
    write_data("settings.json", R"({"ui":{"theme":"dark"}})");
    EXPECT_EQ(call("full_reset"), kNull);
    EXPECT_FALSE(fs::exists(spaces()));
    EXPECT_FALSE(data_exists("groups.json"));
    EXPECT_EQ(read_data("settings.json"), *settings_file_text(app, default_settings()));
    EXPECT_EQ(state().settings.get().ui.theme, "system");
}

TEST_F(SpacesCommand, FullResetOfARestoredSpaceWritesBackIntoItsOwnFolder) {
    write_files(data_dir(), live_);
    write_data("current_space.txt", "archive_A");
    write_files(spaces() / "archive_A", {{"master.key", "older"}, {"extra", "kept"}});

    EXPECT_EQ(call("full_reset"), kNull);
    // The reset removes the marker, so the archive shows up in the list again and the current
    // space is back to "default".
    EXPECT_EQ(listed(), json({"archive_A"}));
    EXPECT_EQ(call_json("get_current_space").at("value"), "default");
    EXPECT_EQ(read_data("spaces/archive_A/master.key"), "hash-live");
    // Files are written into the existing folder one by one; replacing the whole folder would have
    // lost this one.
    EXPECT_EQ(read_data("spaces/archive_A/extra"), "kept");
}

TEST_F(SpacesCommand, FullResetFinishesEveryStepBeforeReportingAFileItCouldNotDelete) {
    write_files(data_dir(), live_);
    // A folder that is not empty cannot be deleted as a file, which makes one step of the reset
    // fail.
    write_files(data_dir() / "current_space.txt", {{"x", "y"}});
    state().master_password_hash.set("hash-live");

    // The error names the file that stayed. It is reported after the rest of the work, so the
    // checks below find the vault archived, the other files gone, the defaults written and the
    // hash dropped from memory.
    EXPECT_EQ(call_json("full_reset"),
              json({{"ok", false},
                    {"error", "删除失败: current_space.txt: Is a directory (os error 21)"}}));
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_FALSE(data_exists("master.key"));
    EXPECT_FALSE(data_exists("passwords.enc"));
    EXPECT_FALSE(data_exists("groups.json"));
    EXPECT_EQ(read_data("settings.json"), *settings_file_text(app, default_settings()));
    EXPECT_EQ(state().master_password_hash.get(), std::nullopt);
}

TEST_F(SpacesCommand, EveryVaultStaysRetrievableThroughArchiveRestoreAndReset) {
    make_vault("one", "first");
    ASSERT_EQ(call("full_reset"), kNull);
    const std::string first = listed().at(0);

    make_vault("two", "second");
    // With the second vault live, this restore has to archive it before the first one takes its
    // place; otherwise its files would be overwritten.
    ASSERT_EQ(text("restore_space", first), kNull);
    EXPECT_EQ(only_website("one"), "first");
    const json names = listed();
    ASSERT_EQ(names.size(), 1u);
    const std::string second = names[0];
    EXPECT_NE(second, first);

    ASSERT_EQ(call("full_reset"), kNull);
    // The live vault came from the first archive, so the reset writes it back there and adds no
    // third folder. Clearing the marker makes both names visible.
    EXPECT_EQ(listed().size(), 2u);
    // The second vault is restored first, so the following restore has to write it back into its
    // own folder before the first one returns.
    for (const auto& [name, password, website] :
         {std::tuple{second, "two", "second"}, std::tuple{first, "one", "first"}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(text("restore_space", name), kNull);
        // Opening the entry with its own password proves that the hash and the encrypted vault
        // travelled together; a mix of the two vaults would not open.
        EXPECT_EQ(only_website(password), website);
    }
}

}  // namespace
}  // namespace korvane
