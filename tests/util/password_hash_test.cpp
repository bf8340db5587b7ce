/*
 * These tests cover the making and checking of password hashes in PHC text form. Most hashes to
 * check are produced by the Argon2 library itself through reference_hash, so the program's own
 * verification is compared with an independent result. verify_password has three outcomes that
 * callers must keep apart: a match, no match, and an error for text that cannot be parsed. A
 * well-formed string with an unknown algorithm or unacceptable parameters counts as no match and
 * not as an error.
 */
#include <argon2.h>
#include <gtest/gtest.h>

#include "util/crypto.h"

namespace korvane {
namespace {

// A PHC string made by the reference Argon2 library itself, with cheap parameters.
std::string reference_hash(argon2_type type, std::uint32_t version, std::uint32_t t,
                           std::uint32_t m, std::string_view password, std::size_t hash_len = 32,
                           std::uint32_t lanes = 1, std::size_t salt_len = 16) {
    // The salt is cut from a 16-character text, so a larger salt_len still gives 16 bytes.
    const std::string salt = std::string("0123456789abcdef").substr(0, salt_len);
    std::string out(256, '\0');
    // With a null pointer for the raw hash the library writes only the encoded text, ended by a
    // zero byte. The resize below cuts the buffer there, as the rest is filler.
    EXPECT_EQ(argon2_hash(t, m, lanes, password.data(), password.size(), salt.data(), salt.size(),
                          nullptr, hash_len, out.data(), out.size(), type,
                          static_cast<argon2_version>(version)),
              ARGON2_OK);
    out.resize(out.find('\0'));
    return out;
}

TEST(PasswordHash, MakesThe97CharacterProgramForm) {
    for (const char* password : {"", "correct horse", "\xE5\xAF\x86\xE7\xA0\x81"}) {
        SCOPED_TRACE(password);
        auto hash = hash_password(password);
        ASSERT_TRUE(hash);
        // The prefix below has 31 characters, the 16-byte salt takes 22 in Base64 without padding,
        // one dollar sign follows, and the 32-byte hash takes 43: 31 + 22 + 1 + 43 = 97.
        EXPECT_EQ(hash->size(), 97u);
        EXPECT_EQ(hash->rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u);
        EXPECT_TRUE(*verify_password(password, *hash));
        EXPECT_FALSE(*verify_password(std::string(password) + " ", *hash));
    }
}

TEST(PasswordHash, VerifiesWithTheParametersTheStringNames) {
    const std::string id = reference_hash(Argon2_id, ARGON2_VERSION_13, 1, 64, "pw");
    std::string no_version = id;
    // Removes the field together with the dollar sign after it, so the parameters follow the
    // algorithm name directly and no empty field is left.
    no_version.erase(no_version.find("v=19$"), 5);
    const struct {
        const char* name;
        std::string phc;
        bool matches;
    } cases[] = {
        {"argon2id other parameters", id, true},
        {"argon2i", reference_hash(Argon2_i, ARGON2_VERSION_13, 1, 64, "pw"), true},
        {"argon2d version 16", reference_hash(Argon2_d, ARGON2_VERSION_10, 2, 32, "pw"), true},
        {"missing version means 19", no_version, true},
        {"16-byte output", reference_hash(Argon2_id, ARGON2_VERSION_13, 1, 16, "pw", 16), true},
        {"12-byte output", reference_hash(Argon2_id, ARGON2_VERSION_13, 1, 64, "pw", 12), true},
        {"two lanes", reference_hash(Argon2_id, ARGON2_VERSION_13, 1, 64, "pw", 32, 2), true},
        {"8-byte salt", reference_hash(Argon2_id, ARGON2_VERSION_13, 1, 64, "pw", 32, 1, 8), true},
        {"memory not a multiple of 4 blocks",
         reference_hash(Argon2_id, ARGON2_VERSION_13, 3, 67, "pw"), true},
        {"argon2id version 16", reference_hash(Argon2_id, ARGON2_VERSION_10, 1, 64, "pw"), true},
        {"other password", reference_hash(Argon2_id, ARGON2_VERSION_13, 1, 64, "PW"), false},
        {"unknown algorithm", "$scrypt$ln=4,r=8,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo", false},
        {"version 18", "$argon2id$v=18$m=64,t=1,p=1$MDEyMzQ1Njc4OWFiY2RlZg$aGFzaGhhc2hoYXNo",
         false},
        {"memory below 8 per lane",
         "$argon2id$v=19$m=4,t=1,p=1$MDEyMzQ1Njc4OWFiY2RlZg$aGFzaGhhc2hoYXNo", false},
        {"no passes", "$argon2id$v=19$m=64,t=0,p=1$MDEyMzQ1Njc4OWFiY2RlZg$aGFzaGhhc2hoYXNo", false},
        {"memory beyond the cap",
         "$argon2id$v=19$m=4294967295,t=1,p=1$MDEyMzQ1Njc4OWFiY2RlZg$aGFzaGhhc2hoYXNo", false},
        {"unknown parameter",
         "$argon2id$v=19$m=64,t=1,p=1,x=2$MDEyMzQ1Njc4OWFiY2RlZg$aGFzaGhhc2hoYXNo", false},
        {"hash of 9 bytes", "$argon2id$v=19$m=64,t=1,p=1$MDEyMzQ1Njc4OWFiY2RlZg$aGFzaGhhc2hv",
         false},
        {"no hash", "$argon2id$v=19$m=64,t=1,p=1$MDEyMzQ1Njc4OWFiY2RlZg", false},
        {"no salt", "$argon2id$v=19$m=64,t=1,p=1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = verify_password("pw", c.phc);
        // Checked first, because even the rejected rows must come back as a result holding false.
        ASSERT_TRUE(result) << result.error().text();
        EXPECT_EQ(*result, c.matches);
    }
}

// The program's own hash computed today keeps verifying, whichever Argon2 code computes it.
TEST(PasswordHash, StoredProgramHashStillVerifies) {
    const std::string stored =
        "$argon2id$v=19$m=19456,t=2,p=1$geNGyOJnRy5utrOnQIDwVw$"
        "hJOaKneCqGoqzh/zekoY1XBgsWnB5FVyCkxkOaHpZ8A";
    EXPECT_TRUE(*verify_password("p\xC3\xA4ssw\xC3\xB6rd \xF0\x9F\x94\x91", stored));
    // The same password without its last character, a space and a four-byte symbol, must not
    // match.
    EXPECT_FALSE(*verify_password("p\xC3\xA4ssw\xC3\xB6rd", stored));
}

TEST(PasswordHash, TextThatIsNoPhcStringIsAnError) {
    const struct {
        const char* phc;
        const char* error;
    } cases[] = {
        {"abc", "解析哈希失败: password hash string invalid"},
        {"", "解析哈希失败: password hash string missing field"},
        {"$", "解析哈希失败: password hash string missing field"},
        {"$argon2id$$m=1", "解析哈希失败: password hash string missing field"},
        {"$Argon2id$v=19", "解析哈希失败: password hash string invalid"},
        {"$argon2id$v=x$m=64,t=1,p=1$c2FsdA$aGFzaA", "解析哈希失败: password hash string invalid"},
        {"$a$b$c$d$e$f", "解析哈希失败: password hash string too many fields"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phc);
        auto result = verify_password("pw", c.phc);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().text(), c.error);
    }
}

}  // namespace
}  // namespace korvane
