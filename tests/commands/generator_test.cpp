/*
 * Calls the generate_password command over JSON and checks the size of its answers, the letters
 * used when no class is switched on, and the error above the longest accepted length. No test
 * unlocks the session first, and the first test ends by checking that it is still locked.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/core_test.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::CoreTest;

class GeneratorCommand : public CoreTest {
  protected:
    // Takes the length as json so that 18446744073709551615, which no signed 64-bit integer holds,
    // reaches the command unchanged.
    json generate(json length, bool upper, bool numbers, bool symbols) {
        return call_json("generate_password", {{"length", length},
                                               {"includeUppercase", upper},
                                               {"includeNumbers", numbers},
                                               {"includeSymbols", symbols}});
    }
};

TEST_F(GeneratorCommand, AnswersAPlainTextWithoutASession) {
    EXPECT_EQ(call("generate_password", {{"length", 0},
                                         {"includeUppercase", true},
                                         {"includeNumbers", true},
                                         {"includeSymbols", true}}),
              R"({"ok":true,"value":""})");

    const json lower = generate(40, false, false, false);
    ASSERT_TRUE(lower["value"].is_string()) << lower;
    EXPECT_EQ(lower["value"].get<std::string>().size(), 40u);
    // With all three flags off, lowercase letters still make up the whole password.
    EXPECT_EQ(lower["value"].get<std::string>().find_first_not_of("abcdefghijklmnopqrstuvwxyz"),
              std::string::npos);

    const json longest = generate(4096, true, true, true);
    ASSERT_TRUE(longest["value"].is_string()) << longest;
    EXPECT_EQ(longest["value"].get<std::string>().size(), 4096u);
    EXPECT_FALSE(state().is_authenticated.get());
}

TEST_F(GeneratorCommand, RefusesLengthsAbove4096) {
    EXPECT_EQ(generate(4097, true, true, true)["error"], "password_length_too_large");
    // The largest unsigned 64-bit value: read as signed it would be -1 and pass an upper-bound
    // check.
    EXPECT_EQ(generate(18446744073709551615ULL, false, false, false)["error"],
              "password_length_too_large");
}

}  // namespace
}  // namespace korvane
