/*
 * Checks what a vault holds after an import. merge_entries takes the stored entries, the incoming
 * ones and a resolution, which is a mode plus decisions per incoming entry; conflicts without a
 * decision are settled by updatedAt, and is_newer_entry has its own table for that comparison.
 * Most merge checks are rows of a parameterised table: a row is parsed, merged, and flattened by
 * project to one short line per entry, so that freshly made ids can be compared as "<new>". Two
 * separate tests compare a complete entry and a larger count.
 */
#include "service/import_export/merge.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace korvane {
namespace {

using nlohmann::json;

// Expects a JSON array: parse throws on malformed text and get throws when the top level is not an
// array, so a broken literal cannot pass as an empty list.
std::vector<json> list(const char* text) { return json::parse(text).get<std::vector<json>>(); }

// Accepts the 36-character lower-case form. Upper-case hex is refused, and the version digit is
// not looked at.
bool is_uuid_text(const json& id) {
    if (!id.is_string()) {
        return false;
    }
    // get_ref throws when the value is not a string, so the type check above has to come first.
    const std::string& s = id.get_ref<const std::string&>();
    if (s.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        bool hex = (s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f');
        // The position decides which test applies: index 8 must hold '-', so an 'a' there is
        // refused although it is a hex digit, and a '-' at index 9 is refused because it is none.
        if (hyphen ? s[i] != '-' : !hex) {
            return false;
        }
    }
    return true;
}

// One line per merged entry: "id website|username tag". An id that none of the inputs carried
// shows as "<new>" once it has been checked to be a UUID.
std::vector<std::string> project(const std::vector<json>& merged,
                                 const std::set<std::string>& known) {
    std::vector<std::string> lines;
    for (const json& e : merged) {
        std::string id;
        // On a const json, operator[] requires the key to exist. This line therefore relies on
        // merged entries being objects with an "id", even those made from incoming values such as
        // 42.
        if (e["id"].is_string() && known.contains(e["id"].get<std::string>())) {
            id = e["id"].get<std::string>();
        } else {
            // The line shows "<new>" even after this check fails, so the list comparison in the
            // caller does not report the same bad id a second time.
            EXPECT_TRUE(is_uuid_text(e["id"])) << e.dump();
            id = "<new>";
        }
        std::ostringstream line;
        // A missing key prints as "-", which keeps it apart from an empty text: an entry without
        // website gives "-|x", one with an empty website gives "|y". value() throws when the
        // member exists but is not a string.
        line << id << ' ' << e.value("website", "-") << '|' << e.value("username", "-") << ' '
             << e.value("tag", "-");
        lines.push_back(line.str());
    }
    return lines;
}

// Collects the string ids of both inputs. Values that are not objects and ids of other types are
// skipped, so an incoming id of 5 counts as unknown and project then demands a UUID in its place.
std::set<std::string> ids_of(const std::vector<json>& a, const std::vector<json>& b) {
    std::set<std::string> ids;
    for (const auto* side : {&a, &b}) {
        for (const json& e : *side) {
            if (e.is_object() && e.contains("id") && e["id"].is_string()) {
                ids.insert(e["id"].get<std::string>());
            }
        }
    }
    return ids;
}

// Runs a merge that has to succeed. The lists are taken by value and moved on, so a caller passing
// named lists keeps its own unchanged.
std::vector<json> merge_ok(std::vector<json> stored, std::vector<json> incoming,
                           const ImportResolution& resolution) {
    fw::Result<std::vector<json>> merged =
        merge_entries(std::move(stored), std::move(incoming), resolution);
    // The streamed part of a gtest check runs just when the check fails, so error() is not called
    // on a successful result.
    EXPECT_TRUE(merged) << merged.error().text();
    // After a failure the caller gets an empty list and can go on comparing without dereferencing
    // a failed result.
    return merged ? std::move(*merged) : std::vector<json>();
}

// Builds a resolution from a mode and a JSON object text that maps the id of an incoming entry to
// its decision word.
ImportResolution resolution(const char* mode, const char* conflicts) {
    ImportResolution r;
    r.mode = mode;
    // The parsed object needs a name because items() refers to it without owning it; calling
    // items() on the temporary inside the loop header would leave a dangling reference before
    // C++23.
    json decisions = json::parse(conflicts);
    for (auto& [key, value] : decisions.items()) {
        r.conflicts[key] = value.get<std::string>();
    }
    return r;
}

TEST(IsNewerEntry, ComparesUpdatedAtAsInstants) {
    struct Case {
        const char* name;
        // Held as json and not as text, so that a row can also give a time of the wrong type.
        json candidate;
        json stored;
        bool newer;
    };
    // An offset is applied before comparing: 10:00 at +02:00 is 08:00 UTC and loses to 09:00Z,
    // while 10:00 at minus one hour is 11:00 UTC and beats 10:30Z. A time that is missing, not a
    // string, a bare date or without an offset is invalid. An invalid candidate is not newer,
    // whatever is stored; an invalid stored time loses to a valid candidate. Equal instants are
    // not newer, even when written with different fraction digits.
    const Case cases[] = {
        {"a second later", "2024-01-01T10:00:01Z", "2024-01-01T10:00:00Z", true},
        {"a second earlier", "2024-01-01T09:59:59Z", "2024-01-01T10:00:00Z", false},
        {"equal instants", "2024-01-01T10:00:00Z", "2024-01-01T10:00:00+00:00", false},
        {"offset moves it earlier", "2024-01-01T10:00:00+02:00", "2024-01-01T09:00:00Z", false},
        {"offset the other way", "2024-01-01T09:00:00Z", "2024-01-01T10:00:00+02:00", true},
        {"one nanosecond", "2024-01-01T10:00:00.000000002Z", "2024-01-01T10:00:00.000000001Z",
         true},
        {"same instant, other fraction digits", "2026-12-14T15:30:05.123456700+00:00",
         "2026-12-14T15:30:05.1234567+00:00", false},
        {"minus sign offset", "2024-01-01T10:00:00\u221201:00", "2024-01-01T10:30:00Z", true},
        {"stored missing", "2024-01-01T10:00:00Z", nullptr, true},
        {"stored unparseable", "2024-01-01T10:00:00Z", "yesterday", true},
        {"stored a number", "2024-01-01T10:00:00Z", 1700000000, true},
        {"stored a date alone", "2024-01-01T10:00:00Z", "2030-01-01", true},
        {"candidate missing", nullptr, "2024-01-01T10:00:00Z", false},
        {"candidate a number", 99999999999, "2024-01-01T10:00:00Z", false},
        {"candidate without offset", "2030-01-01T10:00:00", "2024-01-01T10:00:00Z", false},
        {"candidate with trailing text", "2030-01-01T10:00:00Z x", "2024-01-01T10:00:00Z", false},
        {"neither parses", "soon", "yesterday", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json candidate = json::object();
        json stored = json::object();
        // A null in the table means that the key is left out altogether, not that it is present
        // with a null value.
        if (!c.candidate.is_null()) candidate["updatedAt"] = c.candidate;
        if (!c.stored.is_null()) stored["updatedAt"] = c.stored;
        EXPECT_EQ(is_newer_entry(candidate, stored), c.newer);
    }
}

// One row of the merge table. stored, incoming and conflicts are JSON texts that the test body
// parses, so a row shows its data as it would arrive.
struct MergeCase {
    const char* name;
    const char* stored;
    const char* incoming;
    // "replace" drops the stored list and ignores decisions: a "keep" for i2 does not hold i2 back
    // there. The word is matched exactly, so "Replace" still merges into the stored entries.
    const char* mode;
    // The key is the "id" of the incoming entry if that is a string, else its "_id" if that is a
    // string, else the empty text. So {"id":7,"_id":"u1"} is decided by "u1", while {"id":null}
    // and {"id":false,"_id":3} are both decided by "".
    const char* conflicts;
    // Lines as project writes them, in vault order. The order is part of the check: a replacing
    // entry takes the position of the one it replaces, and appended entries follow the stored ones
    // in incoming order.
    std::vector<std::string> expected;
};

// gtest finds this overload through argument-dependent lookup. Without it a failing row would be
// printed as the raw bytes of the struct instead of its name.
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class MergeTable : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTable, StoresWhatTheRulesSay) {
    const MergeCase& c = GetParam();
    std::vector<json> stored = list(c.stored);
    std::vector<json> incoming = list(c.incoming);
    std::set<std::string> known = ids_of(stored, incoming);

    std::vector<json> merged = merge_ok(stored, incoming, resolution(c.mode, c.conflicts));

    EXPECT_EQ(project(merged, known), c.expected);
    // Incoming ids that are unusable or already taken are renewed. project shows two renewed ids
    // as the same "<new>", so their being different has to be checked here.
    std::set<std::string> seen;
    for (const json& e : merged) {
        EXPECT_TRUE(seen.insert(e["id"].dump()).second) << "repeated id " << e["id"];
    }
}

// Times: "old" < "mid" < "late". Stored entries carry tag "s", incoming ones other tags.
#define OLD "2024-01-01T10:00:00Z"
// These are macros because the rows paste them between neighbouring string literals, and the
// compiler joins literals but not constants.
#define MID "2024-06-01T10:00:00Z"
#define LATE "2025-01-01T10:00:00Z"

// First row traced: i1 (MID) is newer than s1 (OLD) and takes its position, i2 (MID) is older than
// s2 (LATE) and is dropped, i3 meets nothing and is appended. A decision outranks the times:
// "keep" drops an incoming LATE entry, and "both" leaves the stored entry and appends a copy with
// a new id and " (Imported)" after its website. An unknown word such as "REPLACE" also leaves the
// stored entry, although the times alone would favour the incoming one. After one "replace" has
// used up a stored entry, further ones for that identity are appended.
INSTANTIATE_TEST_SUITE_P(
    Import, MergeTable,
    ::testing::Values(
        MergeCase{"undecided newer replaces, older dropped, new appended",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s","updatedAt":")" OLD R"("},
                      {"id":"s2","website":"b","username":"y","tag":"s","updatedAt":")" LATE
                  R"("}])",
                  R"([{"id":"i1","website":"a","username":"x","tag":"newer","updatedAt":")" MID
                  R"("},
                      {"id":"i2","website":"b","username":"y","tag":"older","updatedAt":")" MID
                  R"("},
                      {"id":"i3","website":"c","username":"z","tag":"fresh"}])",
                  "add",
                  "{}",
                  {"i1 a|x newer", "s2 b|y s", "i3 c|z fresh"}},
        MergeCase{
            "equal instants keep the stored entry",
            R"([{"id":"s1","website":"a","username":"x","tag":"s","updatedAt":")" MID R"("}])",
            R"([{"id":"i1","website":"a","username":"x","tag":"same","updatedAt":"2024-06-01T12:00:00+02:00"}])",
            "add",
            "{}",
            {"s1 a|x s"}},
        MergeCase{"stored time unparseable: any valid time wins",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s","updatedAt":"yesterday"}])",
                  R"([{"id":"i1","website":"a","username":"x","tag":"in","updatedAt":")" OLD
                  R"("}])",
                  "update",
                  "{}",
                  {"i1 a|x in"}},
        MergeCase{
            "incoming time a number never replaces",
            R"([{"id":"s1","website":"a","username":"x","tag":"s","updatedAt":"yesterday"}])",
            R"([{"id":"i1","website":"a","username":"x","tag":"in","updatedAt":99999999999}])",
            "update",
            "{}",
            {"s1 a|x s"}},
        MergeCase{"decisions keep, replace, both",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s"},
                      {"id":"s2","website":"b","username":"y","tag":"s"},
                      {"id":"s3","website":"c","username":"z","tag":"s"}])",
                  R"([{"id":"i1","website":"a","username":"x","tag":"kept-out","updatedAt":")" LATE
                  R"("},
                      {"id":"i2","website":"b","username":"y","tag":"in","updatedAt":")" OLD R"("},
                      {"id":"i3","website":"c","username":"z","tag":"copy"}])",
                  "update",
                  R"({"i1":"keep","i2":"replace","i3":"both"})",
                  {"s1 a|x s", "i2 b|y in", "s3 c|z s", "<new> c (Imported)|z copy"}},
        MergeCase{"decision values and mode compare exactly",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s"}])",
                  R"([{"id":"i1","website":"a","username":"x","tag":"in","updatedAt":")" LATE R"("},
                      {"id":"i2","website":"n","username":"x","tag":"new"}])",
                  "Replace",
                  R"({"i1":"REPLACE"})",
                  {"s1 a|x s", "i2 n|x new"}},
        MergeCase{
            "both without website, with empty website",
            R"([{"id":"s1","username":"x","tag":"s"},{"id":"s2","website":"","username":"y","tag":"s"}])",
            R"([{"id":"i1","username":"x","tag":"c1"},{"id":"i2","website":"","username":"y","tag":"c2"}])",
            "update",
            R"({"i1":"both","i2":"both"})",
            {"s1 -|x s", "s2 |y s", "<new> unknown (Imported)|x c1", "<new>  (Imported)|y c2"}},
        MergeCase{"replace for an unstored identity appends; its namesake is appended too",
                  "[]",
                  R"([{"id":"i1","website":"n","username":"x","tag":"first","updatedAt":")" OLD
                  R"("},
                      {"id":"i2","website":"n","username":"x","tag":"second","updatedAt":")" LATE
                  R"("}])",
                  "update",
                  R"({"i1":"replace"})",
                  {"i1 n|x first", "i2 n|x second"}},
        MergeCase{"a decision reaching an entry new to the vault is moot",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s"}])",
                  R"([{"id":"i1","website":"n","username":"x","tag":"kept"},
                      {"id":"i2","website":"m","username":"y","tag":"plain"}])",
                  "update",
                  R"({"i1":"keep","i2":"both"})",
                  {"s1 a|x s", "i1 n|x kept", "i2 m|y plain"}},
        MergeCase{"two new entries of one identity are both stored",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s"}])",
                  R"([{"id":"i1","website":"n","username":"x","tag":"first","updatedAt":")" OLD
                  R"("},
                      {"id":"i2","website":"n","username":"x","tag":"second","updatedAt":")" OLD
                  R"("}])",
                  "add",
                  "{}",
                  {"s1 a|x s", "i1 n|x first", "i2 n|x second"}},
        MergeCase{"several replace decisions for one stored entry: first replaces, rest appended",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s"}])",
                  R"([{"id":"i1","website":"a","username":"x","tag":"r1"},
                      {"id":"i2","website":"a","username":"x","tag":"r2"},
                      {"id":"i3","website":"a","username":"x","tag":"r3"}])",
                  "update",
                  R"({"i1":"replace","i2":"replace","i3":"replace"})",
                  {"i1 a|x r1", "i2 a|x r2", "i3 a|x r3"}},
        MergeCase{"duplicate stored identities resolve to the last",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s"},
                      {"id":"s2","website":"a","username":"x","tag":"s"}])",
                  R"([{"id":"i1","website":"a","username":"x","tag":"in"}])",
                  "update",
                  R"({"i1":"replace"})",
                  {"s1 a|x s", "i1 a|x in"}},
        MergeCase{"decision key falls back to _id, then to the empty text",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s"},
                      {"id":"s2","website":"b","username":"y","tag":"s"},
                      {"id":"s3","website":"c","username":"z","tag":"s"}])",
                  R"([{"id":7,"_id":"u1","website":"a","username":"x","tag":"by-_id"},
                      {"id":null,"website":"b","username":"y","tag":"by-empty"},
                      {"id":false,"_id":3,"website":"c","username":"z","tag":"by-empty"}])",
                  "update",
                  R"({"u1":"replace","":"replace"})",
                  {"<new> a|x by-_id", "<new> b|y by-empty", "<new> c|z by-empty"}},
        MergeCase{
            "decisions for unknown ids are ignored",
            R"([{"id":"s1","website":"a","username":"x","tag":"s","updatedAt":")" LATE R"("}])",
            R"([{"id":"i1","website":"a","username":"x","tag":"in","updatedAt":")" OLD R"("}])",
            "update",
            R"({"gone":"replace","other":"both"})",
            {"s1 a|x s"}},
        MergeCase{"an id held by another stored entry is renewed",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s"}])",
                  R"([{"id":"s1","website":"b","username":"y","tag":"in"}])",
                  "add",
                  "{}",
                  {"s1 a|x s", "<new> b|y in"}},
        MergeCase{
            "replacing an entry may keep its id",
            R"([{"id":"s1","website":"a","username":"x","tag":"s","updatedAt":")" OLD R"("}])",
            R"([{"id":"s1","website":"a","username":"x","tag":"in","updatedAt":")" LATE R"("}])",
            "add",
            "{}",
            {"s1 a|x in"}},
        MergeCase{"unusable and repeated incoming ids are renewed",
                  "[]",
                  R"([{"id":"","website":"a","tag":"empty"},{"id":5,"website":"b","tag":"number"},
                      {"id":"i1","website":"c","tag":"first"},{"id":"i1","website":"d","tag":"again"}])",
                  "add",
                  "{}",
                  {"<new> a|- empty", "<new> b|- number", "i1 c|- first", "<new> d|- again"}},
        MergeCase{"non-object incoming values become entries",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s"}])",
                  R"(["text", 42])",
                  "add",
                  "{}",
                  {"s1 a|x s", "<new> -|- -", "<new> -|- -"}},
        MergeCase{"mode replace makes the incoming entries the vault",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s"},
                      {"id":"s2","website":"b","username":"y","tag":"s"}])",
                  R"([{"id":"i2","website":"b","username":"y","tag":"in"},
                      {"id":"i2","website":"c","username":"z","tag":"dup"}])",
                  "replace",
                  R"({"i2":"keep"})",
                  {"i2 b|y in", "<new> c|z dup"}},
        MergeCase{"mode replace with nothing empties the vault",
                  R"([{"id":"s1","website":"a","username":"x","tag":"s"}])",
                  "[]",
                  "replace",
                  "{}",
                  {}}),
    [](const ::testing::TestParamInfo<MergeCase>& info) {
        // gtest allows just letters, digits and underscores in these names and wants them unique,
        // so "mode replace" becomes "mode_replace". Two row names that differ in punctuation alone
        // would collide.
        std::string name;
        for (const char* p = info.param.name; *p != '\0'; ++p) {
            // isalnum is defined for unsigned char values and EOF; a plain char may be negative,
            // hence the cast.
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        }
        return name;
    });

// project shows four members at most, so this test compares the complete object. The stored
// "secret" has to be gone: replacing swaps the entry and does not merge its members.
TEST(MergeEntries, KeepsEveryKeyOfTheReplacingEntryAndNothingOfTheReplaced) {
    std::vector<json> merged = merge_ok(
        list(R"([{"id":"s1","website":"a","username":"x","password":"old","secret":"S"}])"),
        list(R"([{"id":"i1","website":"a","username":"x","password":"new","createdAt":"c",
                  "updatedAt":"2024-01-01T10:00:00Z","type":"password","dataType":"password"}])"),
        resolution("update", R"({"i1":"replace"})"));
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0], json::parse(R"({"id":"i1","website":"a","username":"x","password":"new",
        "createdAt":"c","updatedAt":"2024-01-01T10:00:00Z","type":"password","dataType":"password"})"));
}

// k1 and k2 have the identities "w1|anonymous" and "w2|anonymous", which s1 and s2 already hold,
// and "keep" drops them. The three new websites meet nothing, so 10 + 3 = 13.
TEST(MergeEntries, TenStoredThreeNewTwoKeptGivesThirteen) {
    std::vector<json> stored;
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        // nlohmann::json reads a brace list of pairs that start with a string as an object, so i =
        // 0 gives {"id":"s0","website":"w0"}.
        stored.push_back({{"id", "s" + n}, {"website", "w" + n}});
    }
    std::vector<json> incoming = list(R"([
        {"id":"n1","website":"new1"},{"id":"n2","website":"new2"},{"id":"n3","website":"new3"},
        {"id":"k1","website":"w1"},{"id":"k2","website":"w2"}])");
    std::vector<json> merged =
        merge_ok(stored, incoming, resolution("update", R"({"k1":"keep","k2":"keep"})"));
    EXPECT_EQ(merged.size(), 13u);
}

}  // namespace
}  // namespace korvane
