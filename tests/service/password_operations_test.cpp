/*
 * Checks the functions that work on vault entries held as plain JSON: keyword search, statistics,
 * lookup by id, usage counts, group moves, and the creation and merging of entries. Vault data may
 * have any shape, so the tables mix well-formed entries with bare values, wrong member types and
 * missing keys, and expect those to be skipped or replaced by a default. Functions that stamp the
 * current time run while a FixedClock exists, which makes the stamps comparable with kFixedNow.
 * Order matters in many results: search keeps the stored order, and the sorts by time must be
 * stable.
 */
#include "service/password.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/fixed_clock.h"

namespace korvane {
namespace {

using nlohmann::json;

using testing::FixedClock;
constexpr const char* kFixedNow = testing::kFixedNowText;

// Takes objects only, because json::value throws on other kinds. An entry without an id shows up
// as "?", which keeps the empty object of the fixture visible in the lists.
std::vector<std::string> ids_of(const json& entries) {
    std::vector<std::string> ids;
    for (const auto& entry : entries) ids.push_back(entry.value("id", std::string("?")));
    return ids;
}

// A small vault that exercises every searched member and the kinds that must be skipped.
json search_fixture() {
    return json::array({
        json{{"id", "mail"}, {"website", "GMail"}, {"username", "alice@example.org"}},
        json{{"id", "bank"}, {"title", "Bank"}, {"notes", "PIN 4711"}},
        json{{"id", "url-only"}, {"url", "https://Example.COM/login"}},
        json{{"id", "number-notes"}, {"notes", 4711}, {"website", 12}},
        json{{"id", "greek"}, {"description", "\u03BF\u03B4\u03BF\u03C2"}},
        json{{"id", "sharp-s"}, {"username", "stra\u00DFe"}},
        json{{"id", "spaced"}, {"notes", "my mail box"}},
        json{{"id", "ignored-key"}, {"password", "gmail"}, {"secret", "bank"}},
        json::object(),
    });
}

TEST(PasswordSearch, KeywordSelectsEntriesInStoredOrder) {
    struct Case {
        const char* name;
        std::string keyword;
        std::vector<std::string> expected;
    };
    // Includes the "?" of the empty object: a blank keyword selects even entries that have no text
    // to search.
    const std::vector<std::string> all = ids_of(search_fixture());
    // Whitespace decides only whether the keyword is blank; otherwise it takes part in the match,
    // so " mail" finds "my mail box" but not "GMail". The "gmail" case also shows that the
    // password member is not searched, as "ignored-key" holds that very text there. Case is
    // ignored by lowercasing: the capital sigma has to meet the stored final sigma, while sharp s
    // does not become "ss".
    const std::vector<Case> cases = {
        {"empty keyword gives all", "", all},
        {"spaces, tab and ideographic space give all", " \t\u3000 ", all},
        {"case-insensitive on website", "gmail", {"mail"}},
        {"several fields, stored order", "MAIL", {"mail", "spaced"}},
        {"url takes part", "example.com", {"url-only"}},
        {"username substring", "@EXAMPLE", {"mail"}},
        {"numbers are not text", "4711", {"bank"}},
        {"leading space kept for matching", " mail", {"spaced"}},
        {"trailing space kept for matching", "gmail ", {}},
        {"capital final sigma", "\u039F\u0394\u039F\u03A3", {"greek"}},
        {"no case folding of sharp s", "STRASSE", {}},
        {"other keys never match", "secret-value", {}},
        {"no hit", "zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids_of(filter_entries_by_keyword(search_fixture(), c.keyword)), c.expected);
    }
}

TEST(PasswordSearch, NonObjectsAndEmptyObjectsNeverMatch) {
    // A bare value is no entry, even when its text equals the keyword or an array contains it.
    EXPECT_FALSE(entry_matches_keyword(json("gmail"), "gmail"));
    EXPECT_FALSE(entry_matches_keyword(json::array({"gmail"}), "gmail"));
    EXPECT_FALSE(entry_matches_keyword(json::object(), "a"));
    EXPECT_TRUE(entry_matches_keyword(json::object(), ""));
}

TEST(PasswordStatistics, CountsWithFallbacksAndEmptyKeys) {
    // A member that is not a string falls back to the next one, type to dataType and website to
    // url, but an empty string counts as present. The third entry is therefore counted under
    // "json" and under the website "", not "c.com". The last two have neither a type nor a
    // website, so they add to totalEntries alone.
    const json entries = json::array({
        json{{"type", "password"}, {"dataType", "mfa"}, {"website", "a.com"}},
        json{{"dataType", "json"}, {"url", "https://b.com"}},
        json{{"type", 3}, {"dataType", "json"}, {"website", ""}, {"url", "c.com"}},
        json{{"type", ""}, {"website", "a.com"}},
        json{{"id", "plain"}},
        json(5),
    });
    const json stats = entry_statistics(entries);
    EXPECT_EQ(stats["totalEntries"], 6);
    EXPECT_EQ(stats["byType"], (json{{"", 1}, {"json", 2}, {"password", 1}}));
    EXPECT_EQ(stats["byWebsite"], (json{{"", 1}, {"a.com", 2}, {"https://b.com", 1}}));
    EXPECT_EQ(stats["recentActivity"], json::array());
    // Searching the dumped text finds the word at any depth, as a key or as a value.
    EXPECT_EQ(stats.dump().find("success"), std::string::npos);
}

TEST(PasswordStatistics, EmptyVaultGivesEmptyCounters) {
    // Comparing the text shows that empty counters are written as {} and [], not as null. The keys
    // are in alphabetical order because json sorts object keys.
    EXPECT_EQ(entry_statistics(json::array()).dump(),
              R"({"byType":{},"byWebsite":{},"recentActivity":[],"totalEntries":0})");
}

TEST(PasswordStatistics, RecentActivityIsTheNewestTenStably) {
    json entries = json::array();
    // Eleven entries stamped on distinct days, stored oldest first.
    for (int day = 10; day <= 20; ++day) {
        entries.push_back(json{{"id", "d" + std::to_string(day)},
                               {"website", "w"},
                               {"updatedAt", "2024-03-" + std::to_string(day) + "T12:00:00Z"}});
    }
    // The same instant as day 20 under another offset keeps its stored place after it.
    entries.push_back(json{{"id", "same-instant"}, {"updatedAt", "2024-03-20T14:00:00+02:00"}});
    // A null stamp yields no activity row at all, unlike text that cannot be parsed, which yields
    // a row sorted as the epoch.
    entries.push_back(json{{"id", "null-stamp"}, {"updatedAt", nullptr}});
    entries.push_back(json{{"id", "unparseable"}, {"url", "u.com"}, {"updatedAt", "yesterday"}});
    entries.push_back(json{{"id", 7}, {"updatedAt", "1969-01-01T00:00:00Z"}});

    const json recent = entry_statistics(entries)["recentActivity"];
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent[0], (json{{"action", "updated"},
                               {"id", "d20"},
                               {"timestamp", "2024-03-20T12:00:00Z"},
                               {"website", "w"}}));
    EXPECT_EQ(recent[1]["id"], "same-instant");
    EXPECT_EQ(recent[1]["website"], nullptr);
    // d20 and same-instant take places 0 and 1, d19 to d12 fill places 2 to 9, and d11 and d10
    // fall off the end.
    EXPECT_EQ(recent[9]["id"], "d12");

    // The iterator pair builds a new array from index 11 on, just past the eleven daily entries.
    // It holds four entries but gives three rows, since the null stamp is left out.
    const json all = entry_statistics(json(entries.begin() + 11, entries.end()))["recentActivity"];
    ASSERT_EQ(all.size(), 3u);
    // Unparseable counts as the epoch: after later stamps, before 1969; no fallback to url.
    EXPECT_EQ(all[0]["id"], "same-instant");
    EXPECT_EQ(all[1], (json{{"action", "updated"},
                            {"id", "unparseable"},
                            {"timestamp", "yesterday"},
                            {"website", nullptr}}));
    // The stored id is the number 7; an id that is not a string is reported as null.
    EXPECT_EQ(all[2]["id"], nullptr);
}

TEST(PasswordStatistics, SortRecordsByTimestampTable) {
    // Records 1 and 3 have no usable timestamp and count as the epoch, which ties them with record
    // 5. Record 4 is one nanosecond later than record 2, so comparing whole seconds would leave 2
    // ahead of 4.
    json records = json::array({
        json{{"n", 0}, {"timestamp", "2024-01-01T09:00:00Z"}},
        json{{"n", 1}},
        json{{"n", 2}, {"timestamp", "2024-01-01T10:00:00+02:00"}},
        json{{"n", 3}, {"timestamp", 5}},
        json{{"n", 4}, {"timestamp", "2024-01-01t08:00:00.000000001z"}},
        json{{"n", 5}, {"timestamp", "1970-01-01 00:00:00Z"}},
    });
    sort_records_by_timestamp(records);
    std::vector<int> order;
    for (const auto& r : records) order.push_back(r["n"].get<int>());
    // 09:00Z, then 08:00:00.000000001Z, then 08:00Z (+02:00); epoch ties keep stored order.
    EXPECT_EQ(order, (std::vector<int>{0, 4, 2, 1, 3, 5}));
}

TEST(PasswordEntries, FindEntryIndexIsExactAndFirst) {
    // The number and the null id come first to show that they are passed over without an
    // exception. Two entries share the id "ab", and the lower index wins.
    const json entries = json::array({json(1), json{{"id", nullptr}}, json{{"id", "Ab"}},
                                      json{{"id", "ab"}}, json{{"id", "ab"}, {"n", 2}}});
    EXPECT_EQ(find_entry_index(entries, "ab"), 3u);
    EXPECT_EQ(find_entry_index(entries, "Ab"), 2u);
    EXPECT_EQ(find_entry_index(entries, "AB"), std::nullopt);
    EXPECT_EQ(find_entry_index(entries, " ab"), std::nullopt);
    EXPECT_EQ(find_entry_index(json::array(), "ab"), std::nullopt);
}

TEST(PasswordEntries, NextUsageCountTable) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* name;
        std::string stored;  // JSON text as it sits in the vault; empty for an absent key
        std::uint64_t expected;
    };
    // Only a stored non-negative integer is counted on; anything else restarts at 1. "5.0" and
    // "1e2" are parsed as floating point, and so is 18446744073709551616, which is 2^64 and no
    // longer fits an unsigned 64-bit integer. The largest count stays where it is, because adding
    // one would wrap it to 0.
    const std::vector<Case> cases = {
        {"absent", "", 1},
        {"null", "null", 1},
        {"zero", "0", 1},
        {"seven", "7", 8},
        {"negative", "-3", 1},
        {"fraction", "2.5", 1},
        {"whole float", "5.0", 1},
        {"exponent", "1e2", 1},
        {"text", "\"4\"", 1},
        {"boolean", "true", 1},
        {"list", "[4]", 1},
        {"object", "{\"n\":4}", 1},
        {"beyond 64 bits", "18446744073709551616", 1},
        {"one below the largest", "18446744073709551614", kMax},
        {"largest stays", "18446744073709551615", kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.empty()) {
            // A null pointer stands for an absent key, while the "null" case passes a pointer to a
            // JSON null.
            EXPECT_EQ(next_usage_count(nullptr), c.expected);
        } else {
            const json stored = json::parse(c.stored);
            EXPECT_EQ(next_usage_count(&stored), c.expected);
        }
    }
}

TEST(PasswordEntries, MoveSetsGroupOnEveryListedEntry) {
    json entries = json::array({json{{"id", "a"}, {"groupId", "old"}}, json{{"id", "b"}},
                                json{{"id", "a"}}, json{{"id", 1}}, json("x")});
    // Both entries with the id "a" are moved. An id that is not found is ignored, and the text "1"
    // does not match the numeric id 1.
    set_group_of_entries(entries, {"a", "missing", "1"}, std::string("g1"));
    EXPECT_EQ(entries[0]["groupId"], "g1");
    EXPECT_FALSE(entries[1].contains("groupId"));
    EXPECT_EQ(entries[2]["groupId"], "g1");
    EXPECT_FALSE(entries[3].contains("groupId"));
    EXPECT_EQ(entries[4], "x");

    // Without a group the key is kept and set to null, not removed.
    set_group_of_entries(entries, {"a"}, std::nullopt);
    EXPECT_TRUE(entries[0].contains("groupId"));
    EXPECT_EQ(entries[0]["groupId"], nullptr);
    EXPECT_EQ(entries[2]["groupId"], nullptr);
}

TEST(PasswordEntries, PrepareNewEntryMakesANewEntry) {
    FixedClock clock;
    for (const json& value : {json("text"), json(5), json::array({1}), json()}) {
        SCOPED_TRACE(value.dump());
        json entry = value;
        ASSERT_TRUE(prepare_new_entry(entry).ok());
        // The size has to be checked first: operator[] on a non-const object inserts a missing
        // key, which would hide its absence from a later count.
        EXPECT_EQ(entry.size(), 5u);
        // 36 is the length of a UUID in text form, 32 hex digits and four hyphens.
        EXPECT_EQ(entry["id"].get<std::string>().size(), 36u);
        EXPECT_EQ(entry["type"], "password");
        EXPECT_EQ(entry["dataType"], "password");
        EXPECT_EQ(entry["createdAt"], kFixedNow);
        EXPECT_EQ(entry["updatedAt"], kFixedNow);
    }

    // The id and both stamps sent by the caller are replaced, while type is kept and copied into
    // the absent dataType. Other members pass through unchanged.
    json sent = {{"id", "mine"},         {"createdAt", "2020-01-01T00:00:00Z"},
                 {"updatedAt", "x"},     {"type", "mfa"},
                 {"secret", "JBSWY3DP"}, {"website", "site"}};
    ASSERT_TRUE(prepare_new_entry(sent).ok());
    EXPECT_NE(sent["id"], "mine");
    EXPECT_EQ(sent["createdAt"], kFixedNow);
    EXPECT_EQ(sent["updatedAt"], kFixedNow);
    EXPECT_EQ(sent["type"], "mfa");
    EXPECT_EQ(sent["dataType"], "mfa");
    EXPECT_EQ(sent["secret"], "JBSWY3DP");
    EXPECT_EQ(sent["website"], "site");
}

TEST(PasswordEntries, MergeEntryUpdateTable) {
    // Needed for the case that fills in createdAt and for touch_updated_at at the end.
    FixedClock clock;
    const json stored = {{"id", "e1"},
                         {"type", "password"},
                         {"dataType", "password"},
                         {"notes", "keep"},
                         {"extra", {{"a", 1}, {"b", 2}}},
                         {"createdAt", "2024-01-01T00:00:00Z"},
                         {"updatedAt", "2024-01-02T00:00:00Z"}};
    struct Case {
        const char* name;
        json stored;
        json update;
        json expected;
    };
    // Builds an expected entry from a copy of stored with the given members replaced whole, so
    // each case spells out just its difference.
    const auto with = [&](json changes) {
        json result = stored;
        for (const auto& [key, value] : changes.items()) result[key] = value;
        return result;
    };
    // The merge goes one level deep: {"c":3} replaces {"a":1,"b":2} instead of joining it. The id
    // comes from the third argument, whatever the update says, and an update that is not an object
    // changes nothing. Missing type, dataType and createdAt are filled in, as the last case shows,
    // but updatedAt is not; no case expects the merge to stamp it.
    const std::vector<Case> cases = {
        {"text update adds nothing", stored, "notes", stored},
        {"null update adds nothing", stored, nullptr, stored},
        {"other id in update is overridden", stored, {{"id", "e2"}}, stored},
        {"null value is stored as null", stored, {{"notes", nullptr}}, with({{"notes", nullptr}})},
        {"nested object replaced whole",
         stored,
         {{"extra", {{"c", 3}}}},
         with({{"extra", {{"c", 3}}}})},
        {"type alone leaves dataType", stored, {{"type", "mfa"}}, with({{"type", "mfa"}})},
        {"createdAt replaced", stored, {{"createdAt", "x"}}, with({{"createdAt", "x"}})},
        {"stored non-object starts empty",
         5,
         {{"notes", "n"}},
         {{"id", "e1"},
          {"notes", "n"},
          {"type", "password"},
          {"dataType", "password"},
          {"createdAt", kFixedNow}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(merge_entry_update(c.stored, c.update, "e1"), c.expected);
    }

    // Stamping is a separate step after a merge and changes updatedAt alone.
    json touched = stored;
    touch_updated_at(touched);
    EXPECT_EQ(touched, with({{"updatedAt", kFixedNow}}));
}

}  // namespace
}  // namespace korvane
