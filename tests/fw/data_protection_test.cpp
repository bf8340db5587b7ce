/*
 * Exercises sealing strings with a key that lives in a file in the config folder. protection() and
 * key_file() build their paths from the same config name, so a test can inspect or spoil the very
 * file the object under test uses. seal() creates a missing key and reports a bad one as an error,
 * whereas unseal() answers nullopt for anything it cannot open. Each test works in a fresh folder
 * under /tmp that TearDown() removes.
 */
#include "korvane/fw/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "korvane/fw/app.h"
#include "korvane/fw/base64.h"

namespace korvane::fw {
namespace {

namespace fs = std::filesystem;

class DataProtectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvane-fw-XXXXXX";
        // mkdtemp() writes the final name over the X characters, so the pattern has to be a
        // writable array, and root_ is taken from it only afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    std::shared_ptr<KeyFileDataProtection> protection(const std::string& config) {
        return std::make_shared<KeyFileDataProtection>(
            std::make_shared<FixedPathResolver>(root_ / "data", root_ / config, root_ / "cache"));
    }
    fs::path key_file(const std::string& config) { return root_ / config / "data-protection.key"; }

    fs::path root_;
};

TEST_F(DataProtectionTest, RoundTripCreatesPrivateKeyOnFirstSeal) {
    auto dp = protection("config/deep");
    EXPECT_EQ(dp->unseal("korvane-sealed:v1:AAAA"), std::nullopt);
    EXPECT_FALSE(fs::exists(key_file("config/deep")));  // unsealing never creates the key

    auto sealed = dp->seal("JBSWY3DPEHPK3PXP");
    ASSERT_TRUE(sealed) << sealed.error().text();
    EXPECT_TRUE(dp->is_sealed(*sealed));
    EXPECT_EQ(sealed->find("JBSWY3DP"), std::string::npos);
    EXPECT_EQ(dp->unseal(*sealed), "JBSWY3DPEHPK3PXP");
    EXPECT_NE(*dp->seal("JBSWY3DPEHPK3PXP"), *sealed);  // fresh nonce every time

    EXPECT_EQ(fs::file_size(key_file("config/deep")), 32u);
    struct stat st {};
    ASSERT_EQ(::stat(key_file("config/deep").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((root_ / "config/deep").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DataProtectionTest, AnythingThatCannotBeOpenedIsAbsent) {
    auto dp = protection("config");
    auto sealed = dp->seal("secret");
    ASSERT_TRUE(sealed);

    std::string tampered = *sealed;
    auto blob = *base64_decode(tampered.substr(kSealedPrefix.size()));
    // Flipping one bit of the last byte and encoding again keeps the prefix and the Base64 valid,
    // so the refusal below has to come from the sealed content itself.
    blob.back() ^= 1;
    tampered = std::string(kSealedPrefix) + base64_encode(blob);

    auto other = protection("other");
    ASSERT_TRUE(other->seal("x"));  // gives the other folder a key of its own

    EXPECT_EQ(dp->unseal(tampered), std::nullopt);
    EXPECT_EQ(other->unseal(*sealed), std::nullopt);
    EXPECT_EQ(dp->unseal("secret"), std::nullopt);
    EXPECT_FALSE(dp->is_sealed("secret"));
    EXPECT_EQ(dp->unseal(std::string(kSealedPrefix) + "not base64"), std::nullopt);
}

TEST_F(DataProtectionTest, BadKeyFileMakesSealFail) {
    fs::create_directories(root_ / "config");
    // One byte short of the 32 that a key file holds. The wrong length is reported instead of
    // being padded or replaced by a new key.
    std::ofstream(key_file("config"), std::ios::binary) << std::string(31, 'k');
    auto short_key = protection("config")->seal("x");
    ASSERT_FALSE(short_key);
    EXPECT_EQ(short_key.error().text(), "data protection key is invalid");

    fs::create_directories(key_file("folder"));  // a folder where the key file belongs
    auto unreadable = protection("folder")->seal("x");
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().text(), "data protection key unreadable: Is a directory");
}

}  // namespace
}  // namespace korvane::fw
