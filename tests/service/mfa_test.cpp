/*
 * Checks the TOTP functions against published codes: computing a code for a given time, reading
 * the current and next one from a clock, and verifying a token within one step either way. A step
 * is 30 seconds, so the step number is the time divided by 30, rounded down. Tests that need a
 * clock hand in a stopped one, except the last, which leaves the argument out and installs a
 * program-wide clock. Results carry a value or an error, so ok() is asserted before value() is
 * read.
 */
#include "service/mfa.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "util/time.h"

namespace korvane {
namespace {

// The RFC 6238 SHA-1 seed "12345678901234567890" in Base32.
constexpr const char* kRfcSecret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

// The second is captured by copy, so the returned clock stays valid after this function returns
// and gives the same time on every call.
UnixClock fixed(std::int64_t seconds) {
    return [seconds] { return seconds; };
}

// RFC 6238 appendix B, SHA-1 column, last six digits.
struct Vector {
    std::int64_t time;
    const char* code;
};
constexpr Vector kRfc6238[] = {
    {59, "287082"},
    {1111111109, "081804"},  // leading zero
    {1111111111, "050471"},
    {1234567890, "005924"},  // two leading zeros
    {2000000000, "279037"},
    {20000000000, "353130"},  // past 2^32 seconds: the counter needs all 64 bits
};

TEST(Totp, MatchesRfc6238Sha1Vectors) {
    for (const auto& v : kRfc6238) {
        SCOPED_TRACE(v.time);
        auto code = totp_at(kRfcSecret, v.time);
        ASSERT_TRUE(code.ok()) << code.error().text();
        EXPECT_EQ(code.value(), v.code);
        auto current = current_totp(kRfcSecret, fixed(v.time));
        ASSERT_TRUE(current.ok());
        EXPECT_EQ(current.value(), v.code);
        // Thirty seconds earlier is exactly one step earlier: for 59 the clock shows 29, in step
        // 0, and the next code belongs to step 1, where 59 lies.
        auto next = next_totp(kRfcSecret, fixed(v.time - 30));
        ASSERT_TRUE(next.ok());
        EXPECT_EQ(next.value(), v.code) << "the next code is the code 30 seconds later";
    }
}

TEST(Totp, SecretSpellingsDecodeAlike) {
    // Ten characters carry 50 bits, which is six bytes and two spare bits, and six '=' fill up the
    // second group of eight. Neither padding nor letter case may change the key.
    const char* spellings[] = {"MZXW6YTBOI", "MZXW6YTBOI======", "mzxw6ytboi", "mZxW6yTbOi======"};
    auto reference = totp_at("MZXW6YTBOI", 1234567890);
    ASSERT_TRUE(reference.ok());
    for (const char* s : spellings) {
        SCOPED_TRACE(s);
        auto code = totp_at(s, 1234567890);
        ASSERT_TRUE(code.ok());
        EXPECT_EQ(code.value(), reference.value());
    }
}

TEST(Totp, EmptySecretIsAnEmptyKey) {
    // HMAC-SHA-1 with an empty key over the counter 41152263 (1234567890 / 30), worked out with
    // Python's hmac module: truncated value 1110712049.
    auto code = totp_at("", 1234567890);
    ASSERT_TRUE(code.ok()) << code.error().text();
    // The code is the truncated value modulo 1000000, which turns 1110712049 into 712049.
    EXPECT_EQ(code.value(), "712049");
}

TEST(Totp, MalformedSecretsFailWithoutQuotingThem) {
    struct Case {
        const char* secret;
        const char* error;
    };
    // Offsets count from zero. The first secret has nine characters, which is no valid Base32
    // length either, yet the bad character is what gets reported. "MY" would need six '=' to fill
    // its group, not one.
    const Case cases[] = {
        {"GEZDGNBV1", "decode_secret_failed: invalid Base32 character at offset 8"},
        {"GEZDGNB8", "decode_secret_failed: invalid Base32 character at offset 7"},
        {"GE+DGNBV", "decode_secret_failed: invalid Base32 character at offset 2"},
        {"GEZ", "decode_secret_failed: invalid Base32 length 3"},
        {"MY=", "decode_secret_failed: invalid Base32 padding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secret);
        auto code = totp_at(c.secret, 59);
        ASSERT_FALSE(code.ok());
        EXPECT_EQ(code.error().text(), c.error);
        // A broken secret must surface as an error and not as a value of false, so that a caller
        // can tell it from a wrong token.
        auto verified = verify_totp(c.secret, "287082", fixed(59));
        ASSERT_FALSE(verified.ok());
        EXPECT_EQ(verified.error().text(), c.error);
        EXPECT_FALSE(next_totp(c.secret, fixed(59)).ok());
    }
}

TEST(Totp, VerifyAcceptsThePreviousCurrentAndNextStepOnly) {
    // Known codes from the RFC vectors: "287082" is step 1 (59 s), "081804" step 37037036
    // (1111111109 s), "050471" step 37037037 (1111111111 s).
    struct Case {
        const char* name;
        std::int64_t now;
        const char* token;
        bool accepted;
    };
    // The large times fall in these steps: 1111111079 in 37037035, 1111111109 in 37037036,
    // 1111111111 in 37037037 and 1111111141 in 37037038. Near the epoch, 0, 89 and 119 are in
    // steps 0, 2 and 3, so the token of step 1 passes at the first two and fails at the third. At
    // 0 there is no earlier step to try, and the call must still succeed. Tokens are matched as
    // exact text, without trimming or zero filling.
    const Case cases[] = {
        {"current step", 1111111111, "050471", true},
        {"token of the next step", 1111111109, "050471", true},
        {"token of the previous step", 1111111111, "081804", true},
        {"previous step, a step later", 1111111141, "050471", true},
        {"two steps back", 1111111141, "081804", false},
        {"next step, a step earlier", 1111111079, "081804", true},
        {"two steps ahead", 1111111079, "050471", false},
        {"first step of the epoch, next", 0, "287082", true},
        {"previous step near the epoch", 89, "287082", true},
        {"two steps back near the epoch", 119, "287082", false},
        {"leading space", 1111111111, " 050471", false},
        {"trailing space", 1111111111, "050471 ", false},
        {"seven digits", 1111111111, "0050471", false},
        {"leading zero dropped", 1111111111, "50471", false},
        {"empty", 1111111111, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto verified = verify_totp(kRfcSecret, c.token, fixed(c.now));
        // A refused token is still a successful call; the verdict is in the value.
        ASSERT_TRUE(verified.ok());
        EXPECT_EQ(verified.value(), c.accepted);
    }
}

TEST(Totp, NewSecretIs32Base32CharactersThatVerify) {
    auto secret = new_mfa_secret();
    ASSERT_TRUE(secret.ok()) << secret.error().text();
    // 32 characters of 5 bits make 160 bits, or 20 whole bytes, so no padding is needed.
    ASSERT_EQ(secret.value().size(), 32u);
    EXPECT_EQ(secret.value().find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"),
              std::string::npos);
    auto code = current_totp(secret.value(), fixed(1700000000));
    ASSERT_TRUE(code.ok());
    auto verified = verify_totp(secret.value(), code.value(), fixed(1700000000));
    ASSERT_TRUE(verified.ok());
    EXPECT_TRUE(verified.value());
}

// The commands call the functions with their default clock, which reads the program clock, so
// a clock installed for the whole program (as the test bridge does) fixes the codes too.
TEST(Totp, DefaultClockIsTheProgramClock) {
    // These times are two seconds apart but lie on either side of the step change at 1111111110,
    // so their codes differ.
    for (const Vector& v : {kRfc6238[1], kRfc6238[2]}) {
        SCOPED_TRACE(v.time);
        // Half a second into the second still counts as that whole second.
        ScopedClock clock([t = v.time] {
            return TimePoint{std::chrono::seconds{t}} + std::chrono::milliseconds{500};
        });
        auto code = current_totp(kRfcSecret);
        ASSERT_TRUE(code.ok()) << code.error().text();
        EXPECT_EQ(code.value(), v.code);
    }
    ScopedClock before_step_change([] { return TimePoint{std::chrono::seconds{1111111109}}; });
    auto next = next_totp(kRfcSecret);
    ASSERT_TRUE(next.ok()) << next.error().text();
    EXPECT_EQ(next.value(), "050471");
}

}  // namespace
}  // namespace korvane
