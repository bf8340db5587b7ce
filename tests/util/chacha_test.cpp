/*
 * These tests pin the ChaCha block function and the generator built on it to fixed bytes.
 * chacha_block is checked first, against a table of blocks for 8, 12 and 20 rounds, and one
 * generator test then uses it to work out what later output must be. The generator is driven
 * through ScriptedKeys, which plays the random source, so its output is fully determined and the
 * moments at which it asks for a key can be counted. Hex text is the common form for keys and
 * expected bytes.
 */
#include "util/chacha.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// Takes two digits at a time, so a lone last digit is dropped. Text that does not start with a hex
// digit makes std::stoi throw, which fails the test at once.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// A text shorter than 64 digits leaves the remaining key bytes zero. It must not be longer,
// because std::copy does not check the end of the array.
std::array<std::uint8_t, 32> key_of(std::string_view hex) {
    std::array<std::uint8_t, 32> key{};
    const auto bytes = from_hex(hex);
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

constexpr std::string_view kZeroKey =
    "0000000000000000000000000000000000000000000000000000000000000000";
constexpr std::string_view kSequenceKey =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

constexpr std::string_view kChaCha12ZeroKeyBlock0 =
    "9bf49a6a0755f953811fce125f2683d50429c3bb49e074147e0089a52eae155f"
    "0564f879d27ae3c02ce82834acfa8c793a629f2ca0de6919610be82f411326be";

struct BlockCase {
    const char* name;
    std::string_view key;
    // State words 12 to 15, in that order, as numbers and not as bytes. Nonce bytes are read
    // little-endian: in the first row the nonce bytes 00 00 00 09 become 0x09000000 and 00 00 00
    // 4a become 0x4a000000.
    std::array<std::uint32_t, 4> tail;
    int rounds;
    std::string_view block;
};

// 20 rounds: RFC 8439 section 2.3.2 (32-bit counter 1, nonce 000000090000004a00000000) and
// RFC 7539 appendix A.1 test vectors 1 and 2.
// 8 and 12 rounds: computed with tests/util/chacha_reference.py, an independent Python model
// of the block function that reproduces the three RFC blocks above with 20 rounds; its all-zero
// key and nonce blocks for 8 and 12 rounds agree with the published reduced-round ChaCha test
// vectors (draft-strombergson-chacha-test-vectors, TC1). The 2^32 counter rows use the 64-bit
// counter layout (words 12 and 13) and check the carry into word 13.
const BlockCase kBlocks[] = {
    {"rfc8439 2.3.2",
     kSequenceKey,
     {1, 0x09000000, 0x4a000000, 0},
     20,
     "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
     "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e"},
    {"rfc7539 A.1 #1",
     kZeroKey,
     {0, 0, 0, 0},
     20,
     "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7"
     "da41597c5157488d7724e03fb8d84a376a43b8f41518a11cc387b669b2ee6586"},
    {"rfc7539 A.1 #2",
     kZeroKey,
     {1, 0, 0, 0},
     20,
     "9f07e7be5551387a98ba977c732d080dcb0f29a048e3656912c6533e32ee7aed"
     "29b721769ce64e43d57133b074d839d531ed1f28510afb45ace10a1f4b794d6f"},
    {"20 rounds, counter 2^32",
     kSequenceKey,
     {0, 1, 0x03020100, 0x07060504},
     20,
     "2fcab2c09a960545c6f57e9269ebc22b4ed12782e66dc4cb612536f5cdbed4bc"
     "ba16af8a92140bf4ded4808af8eee82bd0f18fbb64f073c2a547bc2372528f36"},
    {"12 rounds, zero key, block 0", kZeroKey, {0, 0, 0, 0}, 12, kChaCha12ZeroKeyBlock0},
    {"12 rounds, zero key, block 1",
     kZeroKey,
     {1, 0, 0, 0},
     12,
     "0bd58841203e74fe86fc71338ce0173dc628ebb719bdcbcc151585214cc089b4"
     "42258dcda14cf111c602b8971b8cc843e91e46ca905151c02744a6b017e69316"},
    {"12 rounds, sequence key and nonce",
     kSequenceKey,
     {0, 0, 0x03020100, 0x07060504},
     12,
     "6898eb04f3d151985e28e882f35daf28d2a1689f79081ffb08cdc48edbbd3dcd"
     "683c764f3dd7302293928ca3d4ef4194e6e22f41a72204a14b89115d06ca29fb"},
    {"12 rounds, counter 2^32",
     kSequenceKey,
     {0, 1, 0x03020100, 0x07060504},
     12,
     "d815a5d3fe42466e1c534a1cf0d3286384d15cf9ea7d5bd4d4e53fefc6ddab49"
     "3cffdba9751b8ff3964e2d8dc0799dacbee82d8deac95f930c3cfbcea8d9d1b6"},
    {"8 rounds, zero key, block 0",
     kZeroKey,
     {0, 0, 0, 0},
     8,
     "3e00ef2f895f40d67f5bb8e81f09a5a12c840ec3ce9a7f3b181be188ef711a1e"
     "984ce172b9216f419f445367456d5619314a42a3da86b001387bfdb80e0cfe42"},
};

TEST(ChaChaBlock, MatchesKnownBlocksForEachRoundCount) {
    for (const auto& c : kBlocks) {
        SCOPED_TRACE(c.name);
        const auto key = key_of(c.key);
        const auto block = chacha_block(key, c.tail, c.rounds);
        // The block is copied into a vector so that both sides have the same type and a mismatch
        // prints the bytes.
        EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.end()), from_hex(c.block));
    }
}

// Hands out the given keys in turn and counts the calls; an empty string means a failure.
struct ScriptedKeys {
    std::vector<std::string_view> keys;
    std::size_t calls = 0;

    // The returned function keeps a pointer to this object, so the ScriptedKeys must outlive the
    // generator and must not be moved while the generator is in use.
    ChaCha12Rng::KeySource source() {
        return [this](std::span<std::uint8_t, 32> out) -> fw::Result<void> {
            // The count goes up before the outcome is known, so a failed request counts too.
            // Asking for more keys than were listed makes at() throw, which fails the test.
            const std::string_view hex = keys.at(calls++);
            if (hex.empty()) return fw::Error("random source failed");
            const auto key = key_of(hex);
            std::copy(key.begin(), key.end(), out.begin());
            return {};
        };
    }
};

std::vector<std::uint8_t> draw(ChaCha12Rng& rng, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    auto filled = rng.fill(out);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failure the caller still gets n bytes.
    EXPECT_TRUE(filled.ok());
    return out;
}

TEST(ChaCha12Rng, OutputIsTheChaCha12KeystreamOfItsKey) {
    ScriptedKeys keys{{kZeroKey}};
    ChaCha12Rng rng(keys.source());
    EXPECT_EQ(keys.calls, 0u) << "keyed lazily, at the first draw";

    // 128 bytes are exactly blocks 0 and 1, so the next draw starts on a block boundary.
    auto first = draw(rng, 128);
    EXPECT_EQ(first, from_hex("9bf49a6a0755f953811fce125f2683d50429c3bb49e074147e0089a52eae155f"
                              "0564f879d27ae3c02ce82834acfa8c793a629f2ca0de6919610be82f411326be"
                              "0bd58841203e74fe86fc71338ce0173dc628ebb719bdcbcc151585214cc089b4"
                              "42258dcda14cf111c602b8971b8cc843e91e46ca905151c02744a6b017e69316"));

    // Across the refill of four blocks the counter keeps counting.
    auto rest = draw(rng, 64 * 6);
    const auto key = key_of(kZeroKey);
    // The 384 bytes in rest are blocks 2 to 7, hence the offset 64 * (block - 2): block 2 starts
    // at byte 0 and block 7 at byte 320. Each is worked out alone from its counter, so a skipped
    // or repeated block shows up.
    for (std::uint32_t block = 2; block < 8; ++block) {
        const auto expected = chacha_block(key, {block, 0, 0, 0}, 12);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rest.begin() + 64 * (block - 2)))
            << "block " << block;
    }
    EXPECT_EQ(keys.calls, 1u);
}

TEST(ChaCha12Rng, WordsAreLittleEndianWithTheFirstWordLow) {
    ScriptedKeys keys{{kZeroKey}};
    ChaCha12Rng rng(keys.source());
    auto word = rng.next_u64();
    ASSERT_TRUE(word.ok());
    EXPECT_EQ(word.value(), 0x53f955076a9af49bULL);  // bytes 9b f4 9a 6a 07 55 f9 53
    // The 32-bit word continues at keystream byte 8, right after the eight bytes the 64-bit word
    // used; nothing is skipped between draws of different widths.
    auto half = rng.next_u32();
    ASSERT_TRUE(half.ok());
    EXPECT_EQ(half.value(), 0x12ce1f81U);  // bytes 81 1f ce 12
}

TEST(ChaCha12Rng, TakesAFreshKeyAfterEvery64KiB) {
    ScriptedKeys keys{{kZeroKey, kSequenceKey, kZeroKey}};
    ChaCha12Rng rng(keys.source());
    // Using up the whole interval must not fetch the next key yet. The second request comes only
    // with the first byte drawn after it.
    draw(rng, ChaCha12Rng::kRekeyInterval);
    EXPECT_EQ(keys.calls, 1u);

    auto after = draw(rng, 64);
    EXPECT_EQ(keys.calls, 2u);
    EXPECT_EQ(after, from_hex("f231f9ffd17ac65e4405f325d7e940aa4913601fc2be46bce9c3cac3d91a1a36"
                              "5940b308c2857c9f29d6e2548528d49a612b1b0ae6765d16e585aefb46368879"))
        << "ChaCha12 block 0 of the new key";

    // 64 bytes of the second key are already gone, so this draw ends exactly at its limit and the
    // count stays at 2. A generator that counted from the wrong point would change keys too early
    // or too late here.
    draw(rng, ChaCha12Rng::kRekeyInterval - 64);
    EXPECT_EQ(keys.calls, 2u);
    auto third = draw(rng, 64);
    EXPECT_EQ(keys.calls, 3u);
    EXPECT_EQ(third, from_hex(kChaCha12ZeroKeyBlock0)) << "ChaCha12 block 0 of the third key";
}

TEST(ChaCha12Rng, AFailingKeySourceFailsTheDrawAndIsAskedAgain) {
    ScriptedKeys keys{{"", kZeroKey}};
    ChaCha12Rng rng(keys.source());
    auto failed = rng.next_u64();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text(), "random source failed");

    // The failure must not stick: the second draw asks the source again, gets a key and starts at
    // block 0. The word is therefore the same one a fresh generator gives for this key.
    auto word = rng.next_u64();
    ASSERT_TRUE(word.ok());
    EXPECT_EQ(word.value(), 0x53f955076a9af49bULL);
    EXPECT_EQ(keys.calls, 2u);
}

}  // namespace
}  // namespace korvane
