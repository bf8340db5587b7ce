// Entries nested close to the reader's limit: every command that stores entries either stores
// a vault that loads again, or refuses and leaves the file as it was; a share text is only
// made when the receiving side can open it.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "korvane/fw/base64.h"
#include "korvane/fw/strict_json.h"
#include "service/import_export/share.h"
#include "service/password.h"
#include "support/core_test.h"
#include "util/crypto.h"

namespace korvane {
namespace {

using nlohmann::json;

constexpr const char* kMaster = "m";
constexpr const char* kBackupPassword = "bp";
constexpr const char* kTooDeep = "entry_nesting_too_deep";

// An entry object whose own nesting is `levels` (the entry itself is the first level).
json entry_nested(std::size_t levels) {
    json inner = "x";
    for (std::size_t i = 1; i < levels; ++i) inner = json::array({inner});
    json entry = {{"id", "deep"},           {"website", "w"},   {"type", "password"},
                  {"dataType", "password"}, {"createdAt", "t"}, {"updatedAt", "t"}};
    entry["deep"] = std::move(inner);
    return entry;
}

// The share text of `value` without a share password, exactly as the sending side packs it.
std::string share_text_of(const json& value) {
    return fw::base64_encode(*zstd_compress_frame(value.dump()));
}

class EntryNesting : public testing::CoreTest {
  protected:
    EntryNesting() {
        const std::string hash = *hash_password(kMaster);
        write_data("master.key", hash);
        state().master_password_hash.set(hash);
        unlock();
        EXPECT_TRUE(save_password_entries(app, state(), json::array({base_entry()}), kMaster).ok());
    }

  public:
    static json base_entry() {
        return {{"id", "a"},          {"website", "one"},
                {"type", "password"}, {"dataType", "password"},
                {"createdAt", "t"},   {"updatedAt", "t"}};
    }
    // The reply of `cmd`. Replies wrap their value in more levels than any stored list, and
    // the page reads them without a nesting limit.
    json reply_of(const std::string& cmd, json args) {
        fw::JsonReadOptions options;
        options.max_nesting = fw::kMaxJsonNesting + 8;
        auto read = fw::read_json(call(cmd, std::move(args)), options);
        EXPECT_TRUE(read.value.has_value()) << read.error.message;
        return read.value.value_or(json());
    }
    // Stores `entries` as the vault; the save itself must accept them.
    void store(const json& entries) {
        auto saved = save_password_entries(app, state(), entries, kMaster);
        ASSERT_TRUE(saved.ok()) << saved.error().text();
    }
};

TEST(JsonNesting, CountsContainersTheWayTheReaderDoes) {
    EXPECT_EQ(fw::json_nesting(json("x")), 0u);
    EXPECT_EQ(fw::json_nesting(json::array()), 1u);
    EXPECT_EQ(fw::json_nesting(json::parse(R"({"a":[1,{"b":[]}],"c":{}})")), 4u);
    for (std::size_t levels : {126u, 127u, 128u}) {
        const json value = json::array({entry_nested(levels - 1)});
        EXPECT_EQ(fw::json_nesting(value), levels);
        EXPECT_EQ(fw::parse_strict_json(value.dump()).ok(), levels <= fw::kMaxJsonNesting);
    }
}

// One row per command that stores entries (or packs them for another vault); the expected
// reply for an entry nested 125, 126 and 127 levels: "" for success, else the start of the
// error text.
struct EntryPoint {
    const char* command;
    std::function<json(EntryNesting&, const json& entry)> args;
    const char* expected[3];
};

class EntryNestingAtLimit : public EntryNesting {
  public:
    static const std::vector<EntryPoint>& entry_points() {
        static const std::vector<EntryPoint> points = {
            {"add_password",
             [](EntryNesting&, const json& entry) {
                 return json{{"password", entry}};
             },
             {"", "", kTooDeep}},
            {"update_password",
             [](EntryNesting&, const json& entry) {
                 return json{{"id", "a"}, {"password", entry}};
             },
             {"", "", kTooDeep}},
            {"save_passwords",
             [](EntryNesting&, const json& entry) {
                 return json{{"passwords", json::array({base_entry(), entry})}};
             },
             {"", "", kTooDeep}},
            {"process_import_with_resolution",
             [](EntryNesting&, const json& entry) {
                 return json{{"passwords", json::array({entry})},
                             {"resolution", {{"mode", "add"}, {"conflicts", json::object()}}}};
             },
             {"", "", kTooDeep}},
            // The backup's own list is read with the same limit, so the restore stops there.
            {"restore_backup",
             [](EntryNesting&, const json& entry) {
                 const std::string plain = json::array({entry}).dump();
                 return json{
                     {"backupData",
                      {{"version", "1.0"}, {"payload", *encrypt_data(plain, kBackupPassword)}}},
                     {"backupPassword", kBackupPassword}};
             },
             {"", "", "backup_parse_failed: recursion limit exceeded"}},
            // A bare list as payload puts the entries one level deeper than the vault does.
            {"import_cimbar_payload",
             [](EntryNesting&, const json& entry) {
                 return json{{"data", share_text_of(json::array({entry}))},
                             {"sharePasswordSet", false},
                             {"sharePassword", ""}};
             },
             {"", "", "payload_parse_failed: recursion limit exceeded"}},
            // The vault holds the entry; the payload puts it two levels deeper. At 127 levels
            // no save stores it, so the vault never holds it.
            {"prepare_cimbar_payload",
             [](EntryNesting& test, const json& entry) {
                 if (fw::json_nesting(entry) < fw::kMaxJsonNesting) {
                     test.store(json::array({base_entry(), entry}));
                 }
                 return json{{"selectedIds", {"deep"}}};
             },
             {"", kTooDeep, "no_entries_selected"}},
        };
        return points;
    }
};

TEST_F(EntryNestingAtLimit, StoredListsLoadAgainAndRefusalsWriteNothing) {
    for (const EntryPoint& point : entry_points()) {
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t levels = 125 + i;
            SCOPED_TRACE(std::string(point.command) + " at " + std::to_string(levels) + " levels");
            store(json::array({base_entry()}));
            json args = point.args(*this, entry_nested(levels));
            args["masterPassword"] = kMaster;
            const std::string before = read_data("passwords.enc");

            const json reply = reply_of(point.command, args);
            const std::string expected = point.expected[i];
            if (expected.empty()) {
                ASSERT_EQ(reply["ok"], true) << reply.dump().substr(0, 300);
            } else {
                ASSERT_EQ(reply["ok"], false);
                EXPECT_EQ(reply["error"].get<std::string>().rfind(expected, 0), 0u)
                    << reply["error"];
                EXPECT_EQ(read_data("passwords.enc"), before);
            }

            const json loaded = reply_of("load_passwords", {{"masterPassword", kMaster}});
            ASSERT_EQ(loaded["ok"], true) << loaded.dump().substr(0, 300);
            if (std::string(point.command) == "prepare_cimbar_payload" && expected.empty()) {
                const json opened =
                    reply_of("prepare_cimbar_import", {{"data", reply["value"]["encrypted"]},
                                                       {"sharePasswordSet", false},
                                                       {"masterPassword", kMaster}});
                EXPECT_EQ(opened["ok"], true) << opened.dump().substr(0, 300);
            }
        }
    }
}

}  // namespace
}  // namespace korvane
