#include "util/crypto.h"

#include <gtest/gtest.h>

#include "korvane/fw/base64.h"

namespace korvane {
namespace {

TEST(VaultCipher, RoundTripsWithFreshSaltAndNonce) {
    auto a = encrypt_data("[]", "pw");
    auto b = encrypt_data("[]", "pw");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(*decrypt_data(*a, "pw"), "[]");
    EXPECT_EQ(*decrypt_data(*b, "pw"), "[]");

    auto empty = encrypt_data("", "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 60u);
    EXPECT_EQ(empty->back(), '=');
    EXPECT_EQ(*decrypt_data(*empty, ""), "");
    EXPECT_EQ(fw::base64_decode(*empty)->size(), 44u);
}

TEST(VaultCipher, RefusesWrongPasswordAndDamagedBlobs) {
    auto blob = *encrypt_bytes("secret entries", "pw");
    std::string flipped = blob;
    flipped[30] ^= 0x01;
    std::string bad_tag = blob;
    bad_tag.back() ^= 0x80;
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
    EXPECT_EQ(*decrypt_bytes(blob, "pw"), "ok\xFF");
    auto text = decrypt_data(fw::base64_encode(blob), "pw");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(), "UTF-8转换失败: invalid utf-8 sequence of 1 bytes from index 2");
}

}  // namespace
}  // namespace korvane
