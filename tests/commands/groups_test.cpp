/*
 * Runs the group commands as JSON calls and compares both the replies and the groups.json they
 * leave in the test's data folder. A test seeds the file, or starts without one, calls a command
 * through a helper that checks whether it succeeded, and reads the file back. Seeding the file
 * directly allows states the commands would not easily produce, such as repeated ids, negative
 * orders and a record that cannot be read.
 */
#include "commands/groups.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "korvane/fw/strict_json.h"
#include "support/core_test.h"
#include "support/fixed_clock.h"

namespace korvane {
namespace {

using nlohmann::json;

// Group commands need no session: the fixture's session stays locked throughout.
class GroupCommands : public testing::CoreTest {
  protected:
    // A failed call is recorded but does not stop the test. The result is then null, because a
    // missing value falls back to null; a command that has nothing to return also gives null, so
    // the two are told apart only by the check on "ok".
    json ok(const std::string& cmd, json args = json::object()) {
        const json reply = call_json(cmd, std::move(args));
        EXPECT_EQ(reply["ok"], true) << reply.dump();
        return reply.value("value", json());
    }
    // The counterpart of ok(): a call that succeeds is recorded as a failure and gives an empty
    // string.
    std::string error(const std::string& cmd, json args = json::object()) {
        const json reply = call_json(cmd, std::move(args));
        EXPECT_EQ(reply["ok"], false) << reply.dump();
        return reply.value("error", std::string());
    }

    json add(const std::string& name) {
        return ok("add_group",
                  {{"name", name}, {"color", "#fff"}, {"icon", "i"}, {"iconColor", "#000"}});
    }

    // Writes groups.json holding groups with these ids and orders, in this order.
    void store(const std::vector<std::pair<std::string, int>>& groups) {
        // Starting from an array makes an empty list of groups write "[]" instead of "null".
        json list = json::array();
        for (const auto& [id, order] : groups) {
            list.push_back({{"id", id},
                            {"name", id},
                            {"color", "c"},
                            {"icon", "i"},
                            {"iconColor", "ic"},
                            {"order", order},
                            {"createdAt", "t0"},
                            {"updatedAt", "t0"}});
        }
        write_data("groups.json", list.dump(2));
    }

    // The ids and orders of groups.json, in file order.
    std::vector<std::pair<std::string, int>> stored() {
        std::vector<std::pair<std::string, int>> groups;
        const json file = *fw::parse_strict_json(read_data("groups.json"));
        for (const auto& g : file) {
            groups.emplace_back(g["id"].get<std::string>(), g["order"].get<int>());
        }
        return groups;
    }
};

using Layout = std::vector<std::pair<std::string, int>>;

TEST_F(GroupCommands, EachCommandWithoutAGroupFile) {
    EXPECT_EQ(ok("get_groups"), json::array());
    EXPECT_FALSE(data_exists("groups.json"));

    // An update that finds no group fails before it writes, so the file is still absent. Delete
    // and reorder, by contrast, succeed and leave an empty list behind.
    EXPECT_EQ(
        error("update_group",
              {{"id", "x"}, {"name", "n"}, {"color", "c"}, {"icon", "i"}, {"iconColor", "ic"}}),
        "group_not_found");
    EXPECT_FALSE(data_exists("groups.json"));

    for (const auto& [cmd, args] : std::vector<std::pair<std::string, json>>{
             {"delete_group", {{"id", "x"}}}, {"reorder_groups", {{"groupIds", {"x"}}}}}) {
        SCOPED_TRACE(cmd);
        // Each command leaves "[]" behind, so without this removal the second one would not start
        // from a missing file.
        std::filesystem::remove(data_dir() / "groups.json");
        EXPECT_EQ(ok(cmd, args), nullptr);
        EXPECT_EQ(read_data("groups.json"), "[]");
    }

    std::filesystem::remove(data_dir() / "groups.json");
    EXPECT_EQ(add("first")["order"], 0);
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(GroupCommands, AddGroupTakesTheCountAsOrder) {
    testing::FixedClock clock;
    // Empty texts are accepted for all four members; none is required to have content.
    const json first =
        ok("add_group", {{"name", ""}, {"color", ""}, {"icon", ""}, {"iconColor", ""}});
    EXPECT_EQ(first["order"], 0);
    EXPECT_EQ(first["name"], "");
    EXPECT_EQ(first["id"].get<std::string>().size(), 36u);
    EXPECT_EQ(first["createdAt"], testing::kFixedNowText);
    EXPECT_EQ(first["updatedAt"], testing::kFixedNowText);
    EXPECT_EQ(add("b")["order"], 1);
    EXPECT_EQ(add("c")["order"], 2);

    // After deleting the group of order 0, the next one gets the count (2), not max + 1.
    ok("delete_group", {{"id", first["id"]}});
    const json fourth = add("d");
    EXPECT_EQ(fourth["order"], 2);
    // "c" and "d" now share order 2. Tied groups are listed in file order, so "d", which was
    // appended last, comes third.
    const json listed = ok("get_groups");
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["name"], "b");
    EXPECT_EQ(listed[1]["name"], "c");
    EXPECT_EQ(listed[2], fourth);
}

// Each listed id gets its position in the list as its order, groups not listed keep theirs, and
// the file is then sorted by order, with ties left in their earlier sequence.
TEST_F(GroupCommands, ReorderTable) {
    struct Case {
        const char* name;
        std::vector<std::string> ids;
        Layout expected;  // the file afterwards, which is also the listing
    };
    // Two cases traced from a=0, b=1, c=2: for "x", "a" the unknown id takes position 0, so a
    // becomes 1 and ties with b, staying ahead of it. For "a", "b", "a" the group a is first set
    // to 0 and then to 2, which puts it behind b but ahead of c, also at 2.
    const std::vector<Case> cases = {
        {"two swapped", {"b", "a"}, {{"b", 0}, {"a", 1}, {"c", 2}}},
        {"one moved beside an equal order", {"c"}, {{"a", 0}, {"c", 0}, {"b", 1}}},
        {"unknown id uses up its place", {"x", "a"}, {{"a", 1}, {"b", 1}, {"c", 2}}},
        {"repeated id ends with its later place", {"a", "b", "a"}, {{"b", 1}, {"a", 2}, {"c", 2}}},
        {"empty list keeps the orders", {}, {{"a", 0}, {"b", 1}, {"c", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeding again for each case keeps one reorder from changing the start of the next.
        store({{"a", 0}, {"b", 1}, {"c", 2}});
        EXPECT_EQ(ok("reorder_groups", {{"groupIds", c.ids}}), nullptr);
        EXPECT_EQ(stored(), c.expected);
        Layout listed;
        for (const auto& g : ok("get_groups")) listed.emplace_back(g["id"], g["order"]);
        EXPECT_EQ(listed, c.expected);
    }

    // The file is stored in display order; the listing of an unsorted file is stable.
    store({{"late", 5}, {"early", -1}, {"tie", 5}});
    Layout listed;
    for (const auto& g : ok("get_groups")) listed.emplace_back(g["id"], g["order"]);
    EXPECT_EQ(listed, (Layout{{"early", -1}, {"late", 5}, {"tie", 5}}));
    // Listing sorts only its answer; the file keeps its unsorted sequence.
    EXPECT_EQ(stored(), (Layout{{"late", 5}, {"early", -1}, {"tie", 5}}));
    // With no ids no order changes, yet the command still sorts the groups and writes them back.
    ok("reorder_groups", {{"groupIds", json::array()}});
    EXPECT_EQ(stored(), listed);
}

TEST_F(GroupCommands, DeleteTable) {
    struct Case {
        const char* name;
        std::string id;
        Layout expected;
    };
    // The seeded list is deliberately unsorted and has gaps. The expected layouts show that a
    // delete neither sorts nor renumbers what remains: removing "a" leaves b=3 ahead of c=2.
    const std::vector<Case> cases = {
        {"one removed", "b", {{"a", 0}, {"a", 1}, {"c", 2}}},
        {"every match removed", "a", {{"b", 3}, {"c", 2}}},
        {"unknown id removes nothing", "z", {{"a", 0}, {"b", 3}, {"a", 1}, {"c", 2}}},
        {"ids match exactly", "A", {{"a", 0}, {"b", 3}, {"a", 1}, {"c", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store({{"a", 0}, {"b", 3}, {"a", 1}, {"c", 2}});
        EXPECT_EQ(ok("delete_group", {{"id", c.id}}), nullptr);
        EXPECT_EQ(stored(), c.expected);
    }
}

TEST_F(GroupCommands, DeleteRewritesTheFileInTheRecordForm) {
    // The input lacks iconColor and carries an unknown member "extra". Even a delete that matches
    // nothing writes the file again, which fills in an empty iconColor and drops "extra".
    write_data("groups.json",
               R"([{"id":"a","name":"名前 \"q\"\n","color":"c","icon":"i","order":-4,)"
               R"("createdAt":"t","updatedAt":"t","extra":[1,{"x":null}]}])");
    ok("delete_group", {{"id", "unknown"}});
    // Comparing text instead of parsed JSON also fixes the member order, the two-space indent, the
    // unescaped Japanese characters and the absence of a final line end.
    EXPECT_EQ(read_data("groups.json"),
              "[\n  {\n    \"id\": \"a\",\n    \"name\": \"名前 \\\"q\\\"\\n\",\n"
              "    \"color\": \"c\",\n    \"icon\": \"i\",\n    \"iconColor\": \"\",\n"
              "    \"order\": -4,\n    \"createdAt\": \"t\",\n    \"updatedAt\": \"t\"\n  }\n]");
}

TEST_F(GroupCommands, UpdateChangesOnlyTheFirstMatch) {
    // The ids are equal, so the differing orders tell which of the two groups was updated.
    store({{"g", 3}, {"g", 4}});
    testing::FixedClock clock;
    const json updated = ok(
        "update_group",
        {{"id", "g"}, {"name", "renamed"}, {"color", ""}, {"icon", "star"}, {"iconColor", "red"}});
    // The empty color replaces the old one and does not mean "leave as is". The order and
    // createdAt survive from the seeded record, while updatedAt comes from the fixed clock.
    EXPECT_EQ(updated, (json{{"id", "g"},
                             {"name", "renamed"},
                             {"color", ""},
                             {"icon", "star"},
                             {"iconColor", "red"},
                             {"order", 3},
                             {"createdAt", "t0"},
                             {"updatedAt", testing::kFixedNowText}}));
    const json file = *fw::parse_strict_json(read_data("groups.json"));
    EXPECT_EQ(file[0], updated);
    EXPECT_EQ(file[1]["name"], "g");
    EXPECT_EQ(file[1]["updatedAt"], "t0");
}

TEST_F(GroupCommands, AFileThatDoesNotParseIsNeverOverwritten) {
    const std::vector<std::pair<std::string, json>> commands = {
        {"get_groups", json::object()},
        {"add_group", {{"name", "n"}, {"color", "c"}, {"icon", "i"}, {"iconColor", "ic"}}},
        {"update_group",
         {{"id", "a"}, {"name", "n"}, {"color", "c"}, {"icon", "i"}, {"iconColor", "ic"}}},
        {"delete_group", {{"id", "a"}}},
        {"reorder_groups", {{"groupIds", {"a"}}}},
    };
    // This is valid JSON, but the order 1.5 is not an integer. One such record makes the whole
    // file unreadable to every command below, including those that would write it.
    const std::string bad =
        R"([{"id":"a","name":"n","color":"c","icon":"i","order":1.5,"createdAt":"t","updatedAt":"t"}])";
    write_data("groups.json", bad);
    for (const auto& [cmd, args] : commands) {
        SCOPED_TRACE(cmd);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the detail after it open.
        EXPECT_EQ(error(cmd, args).rfind("parse_groups_failed: ", 0), 0u);
        EXPECT_EQ(read_data("groups.json"), bad);
    }
}

TEST_F(GroupCommands, OverlappingAddsAreAllKept) {
    // If two adds read the same file before either wrote, they would take the same order or one
    // would overwrite the other's group. The count and the orders checked below would expose both.
    constexpr int kAdds = 16;
    std::vector<std::thread> callers;
    for (int i = 0; i < kAdds; ++i) {
        callers.emplace_back([this, i] { add("g" + std::to_string(i)); });
    }
    // The file is read only after every thread has finished. Which name got which order depends on
    // scheduling, so names are not compared.
    for (auto& caller : callers) caller.join();
    const Layout groups = stored();
    ASSERT_EQ(groups.size(), static_cast<std::size_t>(kAdds));
    // Each add saw every earlier one, so the orders are exactly 0 .. n-1.
    for (int i = 0; i < kAdds; ++i) EXPECT_EQ(groups[i].second, i);
}

}  // namespace
}  // namespace korvane
