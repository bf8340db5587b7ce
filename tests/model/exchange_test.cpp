/*
 * Checks the readers that turn already parsed JSON arguments into BackupFile and ImportResolution,
 * and the lookup of string fields in an entry. Both readers accept an object with named members or
 * an array with the members in order, and return either the value or an error text. The tables pin
 * those texts exactly, since they end up inside the dispatcher's argument errors.
 */
#include "model/exchange.h"

#include <gtest/gtest.h>

#include "model/entry.h"

namespace korvane {
namespace {

using nlohmann::json;

TEST(BackupFileReader, ReadsObjectsAndArrays) {
    // An explicit null is accepted for an optional member, and the unknown key "extra" is ignored.
    auto full = BackupFile::from_arg(json::parse(
        R"({"version":"1.0","timestamp":"t","payload":"p","encrypted":null,"extra":1})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->version, "1.0");
    EXPECT_EQ(full->payload, "p");
    EXPECT_EQ(full->encrypted, std::nullopt);
    // Writing restores the full shape: iv and salt, absent from the input, come out as null, while
    // "extra" is gone.
    EXPECT_EQ(
        to_json(*full).dump(),
        R"({"version":"1.0","timestamp":"t","payload":"p","encrypted":null,"iv":null,"salt":null})");
    // Position decides the member: "2" is the version, null the timestamp and "p" the payload. The
    // array may stop early because the members left over are optional.
    auto array = BackupFile::from_arg(json::parse(R"(["2",null,"p"])"));
    ASSERT_TRUE(array);
    EXPECT_EQ(array->version, "2");
    EXPECT_EQ(array->payload, "p");
}

// An error names the kind of value found, never the value itself, so "secret-payload" must not
// show up in any message. An empty array fails because version is required, and a seventh element
// fails even when it is null.
TEST(BackupFileReader, RefusesBadShapesNamingKindsOnly) {
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"payload":"secret-payload"})", "missing field `version`"},
        {R"({"version":null})", "invalid type: null, expected a string"},
        {R"({"version":"1","payload":5})", "invalid type: integer, expected a string"},
        {"[]", "invalid length 0, expected struct BackupFile with 6 elements"},
        {R"(["1",null,null,null,null,null,null])",
         "invalid length 7, expected fewer elements in array"},
        {R"("secret-payload")", "invalid type: string, expected struct BackupFile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto read = BackupFile::from_arg(json::parse(c.json));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text(), c.error);
    }
}

// Unlike BackupFile, both members are required here, so an array must have exactly two elements.
// An empty conflicts map is fine, but a missing one is not.
TEST(ImportResolutionReader, ReadsAndRefuses) {
    auto object = ImportResolution::from_arg(
        json::parse(R"({"mode":"update","conflicts":{"a":"both","b":"keep"},"x":1})"));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->mode, "update");
    EXPECT_EQ(object->conflicts,
              (std::map<std::string, std::string>{{"a", "both"}, {"b", "keep"}}));
    auto array = ImportResolution::from_arg(json::parse(R"(["replace",{}])"));
    ASSERT_TRUE(array);
    EXPECT_EQ(array->mode, "replace");

    // Conflict values are checked one by one: a null under "id" is refused just like a mode that
    // is not a string.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"conflicts":{}})", "missing field `mode`"},
        {R"({"mode":"add"})", "missing field `conflicts`"},
        {R"({"mode":1,"conflicts":{}})", "invalid type: integer, expected a string"},
        {R"({"mode":"add","conflicts":[]})", "invalid type: sequence, expected a map"},
        {R"({"mode":"add","conflicts":{"id":null}})", "invalid type: null, expected a string"},
        {R"(["add"])", "invalid length 1, expected struct ImportResolution with 2 elements"},
        {R"(["add",{},1])", "invalid length 3, expected fewer elements in array"},
        {"true", "invalid type: boolean, expected struct ImportResolution"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto read = ImportResolution::from_arg(json::parse(c.json));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text(), c.error);
    }
}

// The lookup gives nothing instead of failing when the member is missing, is not a string, or the
// value is no object. The array in the last check contains the text "website", which must not be
// mistaken for a key.
TEST(EntryFields, ReadsOnlyStringMembersOfObjects) {
    const json entry = {{"website", "w"}, {"count", 1}};
    EXPECT_EQ(get_string_field(entry, "website"), "w");
    EXPECT_EQ(get_string_field(entry, "count"), std::nullopt);
    EXPECT_EQ(get_string_field(entry, "missing"), std::nullopt);
    EXPECT_EQ(get_string_field(json::array({"website"}), "website"), std::nullopt);
}

}  // namespace
}  // namespace korvane
