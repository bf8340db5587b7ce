/*
 * These tests hold the password-based encryption to its stored format. Key derivation is compared
 * with the Argon2 library called directly, then blobs are sealed and opened again, both as raw
 * bytes and as Base64 text. A stored text fixes compatibility with data already written, and
 * damaged input fixes which error text each kind of damage gives. Deriving keys uses one work area
 * shared by the threads, and a test reads that area after use to see that it is zero.
 */
#include "util/crypto.h"

#include <argon2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "korvane/fw/base64.h"

namespace korvane {
namespace {

// The vault key is the reference Argon2id output for every kind of password, so every blob
// written so far opens with the same key.
TEST(VaultCipher, KeyIsTheReferenceArgon2idOutput) {
    const struct {
        const char* name;
        std::string password;
        std::string salt;
    } cases[] = {
        {"empty password", "", "0123456789abcdef"},
        {"ASCII", "correct horse battery staple",
         std::string("\0\1\2\3\4\5\6\7\10\11\12\13\14\15\16\17", 16)},
        {"UTF-8 with a zero byte", std::string("\xE5\xAF\x86\0\xF0\x9F\x94\x91", 8),
         "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7\xf6\xf5\xf4\xf3\xf2\xf1\xf0"},
        {"long password", std::string(5000, 'x'), "saltsaltsaltsalt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.salt.size(), kSaltBytes);
        std::string expected(kKeyBytes, '\0');
        // Two passes over 19456 KiB with one lane. These numbers, the type and the version all
        // enter the hash, so changing one of them in derive_key gives another key and stored blobs
        // no longer open.
        ASSERT_EQ(argon2_hash(2, 19456, 1, c.password.data(), c.password.size(), c.salt.data(),
                              c.salt.size(), expected.data(), expected.size(), nullptr, 0,
                              Argon2_id, ARGON2_VERSION_13),
                  ARGON2_OK);
        auto key = derive_key(c.password, c.salt);
        ASSERT_TRUE(key) << key.error().text();
        EXPECT_EQ(*key, expected);
    }
}

// Derivations on several threads at once share the one kept work area: each still gets its
// own key, and once they are done the area holds nothing of any of them.
TEST(VaultCipher, KeptWorkAreaServesEveryThreadAndIsWipedAfterEach) {
    constexpr int kThreads = 8;
    std::vector<std::string> expected(kThreads, std::string(kKeyBytes, '\0'));
    for (int i = 0; i < kThreads; ++i) {
        const std::string password = "password " + std::to_string(i);
        ASSERT_EQ(argon2_hash(2, 19456, 1, password.data(), password.size(), "0123456789abcdef",
                              16, expected[i].data(), kKeyBytes, nullptr, 0, Argon2_id,
                              ARGON2_VERSION_13),
                  ARGON2_OK);
    }
    // Sized before the threads start, so each thread writes only its own element and no lock is
    // needed. Growing the vector meanwhile would move the elements under them.
    std::vector<std::string> keys(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&keys, i] {
            auto key = derive_key("password " + std::to_string(i), "0123456789abcdef");
            // An error text in place of the key makes the comparison below fail and show the
            // reason.
            keys[i] = key ? *key : key.error().text();
        });
    }
    // The area may be read only after every thread has finished, since a running derivation still
    // writes to it.
    for (auto& t : threads) t.join();
    EXPECT_EQ(keys, expected);

    const auto area = kept_work_area();
    ASSERT_EQ(area.size(), std::size_t{19456} * 1024);
    EXPECT_TRUE(std::all_of(area.begin(), area.end(), [](unsigned char b) { return b == 0; }));
}

// A vault file written by the program when the reference library derived every key.
TEST(VaultCipher, StoredBlobStillOpens) {
    const std::string stored =
        "CgIJYFx4cW9jkBdVngJyrg1wP0T0E6pvgc9zcifWsCNIGYN2iUzl8umRqNhRpmD/q2PvcHyMpXBkYxfZq3pd50Y"
        "zZWuEy1dxw/CtvV0r";
    auto plain = decrypt_data(stored, "p\xC3\xA4ssw\xC3\xB6rd \xF0\x9F\x94\x91");
    ASSERT_TRUE(plain) << plain.error().text();
    EXPECT_EQ(*plain, "[{\"id\":\"a\",\"website\":\"\xE4\xBE\x8B\xE5\xAD\x90.cn\"}]");
}

TEST(VaultCipher, RoundTripsWithFreshSaltAndNonce) {
    auto a = encrypt_data("[]", "pw");
    auto b = encrypt_data("[]", "pw");
    ASSERT_TRUE(a && b);
    // The same text and password must give different output each time, otherwise equal vaults
    // could be recognised as equal.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(*decrypt_data(*a, "pw"), "[]");
    EXPECT_EQ(*decrypt_data(*b, "pw"), "[]");

    auto empty = encrypt_data("", "");
    ASSERT_TRUE(empty);
    // An empty plaintext still takes 28 bytes before the ciphertext and a 16-byte tag, 44 in all.
    // That is 14 groups of three and two bytes over, so 15 groups of four characters, the last
    // with one padding character.
    EXPECT_EQ(empty->size(), 60u);
    EXPECT_EQ(empty->back(), '=');
    EXPECT_EQ(*decrypt_data(*empty, ""), "");
    EXPECT_EQ(fw::base64_decode(*empty)->size(), 44u);
}

TEST(VaultCipher, RefusesWrongPasswordAndDamagedBlobs) {
    auto blob = *encrypt_bytes("secret entries", "pw");
    std::string flipped = blob;
    // The first 28 bytes come before the ciphertext, so index 30 is the third byte of the 14
    // encrypted ones.
    flipped[30] ^= 0x01;
    std::string bad_tag = blob;
    bad_tag.back() ^= 0x80;
    // Only input shorter than 28 bytes is a format error. From 28 bytes on, too little data for a
    // whole tag is reported like a wrong password: the 43-byte row leaves 15 bytes where the tag
    // needs 16.
    const struct {
        const char* name;
        std::string blob;
        std::string password;
        const char* error;
    } cases[] = {
        {"wrong password", blob, "PW", "解密失败: authentication failed"},
        {"flipped ciphertext", flipped, "pw", "解密失败: authentication failed"},
        {"flipped tag", bad_tag, "pw", "解密失败: authentication failed"},
        {"27 bytes", blob.substr(0, 27), "pw", "数据格式错误"},
        {"28 bytes", blob.substr(0, 28), "pw", "解密失败: authentication failed"},
        {"43 bytes", blob.substr(0, 43), "pw", "解密失败: authentication failed"},
        {"cut tag", blob.substr(0, blob.size() - 1), "pw", "解密失败: authentication failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plain = decrypt_bytes(c.blob, c.password);
        ASSERT_FALSE(plain);
        EXPECT_EQ(plain.error().text(), c.error);
    }
}

TEST(VaultCipher, TextFormIsStrict) {
    auto text = *encrypt_data("xy", "pw");  // 46 bytes: two padding characters
    // Nothing is trimmed before decoding. The 46 bytes encode to 64 characters, so the newline,
    // byte value 10, is reported at offset 64.
    auto with_newline = decrypt_data(text + "\n", "pw");
    ASSERT_FALSE(with_newline);
    EXPECT_EQ(with_newline.error().text(),
              "Base64解码失败: Invalid symbol 10, offset " + std::to_string(text.size()) + ".");
    std::string unpadded = text;
    while (unpadded.back() == '=') unpadded.pop_back();
    auto no_padding = decrypt_data(unpadded, "pw");
    ASSERT_FALSE(no_padding);
    EXPECT_EQ(no_padding.error().text().rfind("Base64解码失败: ", 0), 0u);
}

TEST(VaultCipher, TextVariantChecksUtf8) {
    auto blob = *encrypt_bytes("ok\xFF", "pw");
    // The bytes were sealed correctly and decrypt_bytes returns them unchanged. Only decrypt_data
    // requires UTF-8, and it checks after decryption, so the error names a position in the
    // plaintext.
    EXPECT_EQ(*decrypt_bytes(blob, "pw"), "ok\xFF");
    auto text = decrypt_data(fw::base64_encode(blob), "pw");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(), "UTF-8转换失败: invalid utf-8 sequence of 1 bytes from index 2");
}

// The text written into the sealing buffer comes back whole at every length the Base64 tail
// can take.
TEST(VaultCipher, WrittenPlaintextRoundTrips) {
    std::string large;
    for (int i = 0; large.size() < 300000; ++i) large += "{\"id\":\"" + std::to_string(i) + "\"},";
    // With the 44 added bytes, the lengths 0 to 4 give 44 to 48 bytes, which leave 2, 0, 1, 2 and
    // 0 bytes after the last full group of three. The large text covers a buffer far beyond these.
    for (const std::string& plain : {std::string(), std::string("["), std::string("[]"),
                                     std::string("[1]"), std::string("[12]"), large}) {
        SCOPED_TRACE(plain.size());
        auto text = encrypt_written_data(
            plain.size(), [&](std::string& out) { out.append(plain); }, "pw");
        ASSERT_TRUE(text) << text.error().text();
        EXPECT_EQ(text->size(), fw::base64_encoded_size(plain.size() + kMinBlobBytes + kTagBytes));
        auto opened = decrypt_data(*text, "pw");
        ASSERT_TRUE(opened) << opened.error().text();
        EXPECT_EQ(*opened, plain);
    }
}

TEST(VaultCipher, WriterThatBreaksItsWordSealsNothing) {
    // The announced length is 3, while the writers give 2 and 4 bytes. Both too few and too many
    // must end in an error and no text.
    for (const std::string& written : {std::string("[1"), std::string("[1]]")}) {
        auto text = encrypt_written_data(
            3, [&](std::string& out) { out.append(written); }, "pw");
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().text(), "加密失败: encryption failed");
    }
}

}  // namespace
}  // namespace korvane
