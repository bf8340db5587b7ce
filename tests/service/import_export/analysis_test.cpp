/*
 * Checks how incoming entries are compared with a stored vault. entry_identity turns an entry into
 * the text "website|username", and analyze_entries matches on that text to sort the incoming list
 * into new entries and conflicts, pairing each conflict with a stored entry. The tests pass small
 * JSON lists through it and inspect the resulting record; the last one fixes the exact reply text
 * that analysis_to_json writes from such a record.
 */
#include "service/import_export/analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using nlohmann::json;

// parse throws on malformed text, so a typo in a test literal ends the test with an exception
// instead of giving an empty list.
std::vector<json> list(const char* text) { return json::parse(text).get<std::vector<json>>(); }

TEST(EntryIdentity, JoinsWebsiteAndUserNameWithDefaults) {
    struct Case {
        const char* name;
        const char* entry;
        const char* identity;
    };
    // A part that is not a string falls back to its default, so missing, null, number and object
    // are treated alike. An empty string is still a string and stays, which gives "|alice".
    const Case cases[] = {
        {"both texts", R"({"website":"example.com","username":"alice"})", "example.com|alice"},
        {"both absent", R"({"id":"1"})", "unknown|anonymous"},
        {"website a number", R"({"website":123,"username":"alice"})", "unknown|alice"},
        {"empty website is present", R"({"website":"","username":"alice"})", "|alice"},
        {"null user name", R"({"website":"a","username":null})", "a|anonymous"},
        {"user name an object", R"({"website":"a","username":{"x":1}})", "a|anonymous"},
        {"case kept", R"({"website":"Example.com","username":"Alice"})", "Example.com|Alice"},
        {"separator not escaped", R"({"website":"a|b","username":"c"})", "a|b|c"},
        {"spaces kept", R"({"website":" a ","username":"b "})", " a |b "},
        {"not an object", R"("just text")", "unknown|anonymous"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entry_identity(json::parse(c.entry)), c.identity);
    }
}

TEST(ImportAnalysis, SplitsIncomingAgainstTheVaultOnly) {
    // s1 and s3 share the identity "a|x"; the extra member v tells which of the two a conflict was
    // paired with.
    std::vector<json> stored = list(R"([
        {"id":"s1","website":"a","username":"x","v":"first"},
        {"id":"s2","website":"b","username":"y"},
        {"id":"s3","website":"a","username":"x","v":"last"}
    ])");
    // Against the vault, i1 and i6 meet "a|x" and i5 meets "b|y". The other four meet nothing, so
    // 7 entries split into 3 conflicts and 4 new ones.
    std::vector<json> incoming = list(R"([
        {"id":"i1","website":"a","username":"x"},
        {"id":"i2","website":"c","username":"z"},
        {"id":"i3","website":"c","username":"z"},
        {"id":"s2","website":"d","username":"w"},
        {"id":"i5","website":"b","username":"y"},
        {"id":"i6","website":"a","username":"x"},
        {"id":"i7","website":"A","username":"x"}
    ])");

    ImportAnalysis analysis = analyze_entries(stored, incoming);

    EXPECT_EQ(analysis.total, 7u);
    // ASSERT, because the lines below index into the vector and a shorter one must end the test
    // first.
    ASSERT_EQ(analysis.fresh.size(), 4u);
    EXPECT_EQ(analysis.fresh[0]["id"], "i2");
    EXPECT_EQ(analysis.fresh[1]["id"], "i3");  // same identity as i2, still new
    EXPECT_EQ(analysis.fresh[2]["id"], "s2");  // a stored id under another identity is new
    EXPECT_EQ(analysis.fresh[3]["id"], "i7");  // identities are case-sensitive
    ASSERT_EQ(analysis.conflicts.size(), 3u);
    EXPECT_EQ(analysis.conflicts[0].key, "a|x");
    EXPECT_EQ(analysis.conflicts[0].imported["id"], "i1");
    // Of two stored entries with one identity the later is paired, here s3 and not s1.
    EXPECT_EQ(analysis.conflicts[0].existing["v"], "last");
    EXPECT_EQ(analysis.conflicts[1].key, "b|y");
    EXPECT_EQ(analysis.conflicts[1].existing["id"], "s2");
    // i6 repeats the identity of i1 and still gets a conflict of its own, in incoming order.
    EXPECT_EQ(analysis.conflicts[2].key, "a|x");
    EXPECT_EQ(analysis.conflicts[2].imported["id"], "i6");
    // The stored list comes back whole and in order, including s1, which was paired with nothing.
    EXPECT_EQ(analysis.existing, stored);
}

TEST(ImportAnalysis, EmptySidesNeedNoPreview) {
    std::vector<json> stored = list(R"([{"id":"s1","website":"a","username":"x"}])");

    ImportAnalysis nothing_incoming = analyze_entries(stored, {});
    EXPECT_EQ(nothing_incoming.total, 0u);
    EXPECT_TRUE(nothing_incoming.fresh.empty());
    EXPECT_TRUE(nothing_incoming.conflicts.empty());
    EXPECT_EQ(nothing_incoming.existing, stored);

    ImportAnalysis empty_vault = analyze_entries({}, stored);
    EXPECT_EQ(empty_vault.total, 1u);
    EXPECT_EQ(empty_vault.fresh, stored);
    EXPECT_TRUE(empty_vault.conflicts.empty());
    EXPECT_TRUE(empty_vault.existing.empty());
}

TEST(ImportAnalysis, EntryWithoutIdentityKeysMeetsItsStoredNamesake) {
    // Neither entry has a website or a username, so both take the two defaults and count as one
    // identity although they have no other member in common.
    ImportAnalysis analysis = analyze_entries(list(R"([{"id":"s1","notes":"n"}])"),
                                              list(R"([{"id":"i1","password":"p"}])"));
    ASSERT_EQ(analysis.conflicts.size(), 1u);
    EXPECT_EQ(analysis.conflicts[0].key, "unknown|anonymous");
}

TEST(ImportAnalysis, ReplyFormHoldsTheFourPartsAndEachConflictsThree) {
    // i2 has no username and is compared as "b|anonymous", yet the reply prints it without one:
    // the defaults serve the comparison and are not written into the entry. Members inside entries
    // come out sorted by key, as nlohmann::json stores objects that way.
    ImportAnalysis analysis = analyze_entries(list(R"([{"website":"a","username":"x","id":"s1"}])"),
                                              list(R"([{"website":"a","username":"x","id":"i1"},
                                 {"website":"b","id":"i2"}])"));
    // The records keep their declared member order; the entries inside keep their stored form.
    EXPECT_EQ(analysis_to_json(std::move(analysis)).dump(),
              R"({"total":2,"new":[{"id":"i2","website":"b"}],)"
              R"("conflicts":[{"key":"a|x","imported":{"id":"i1","username":"x","website":"a"},)"
              R"("existing":{"id":"s1","username":"x","website":"a"}}],)"
              R"("existing":[{"id":"s1","username":"x","website":"a"}]})");
}

}  // namespace
}  // namespace korvane
