#include "util/secret.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace korvane {
namespace {

TEST(Wipe, ZeroesTheBufferInPlaceAndEmptiesTheText) {
    // A short text sits inside the string object, a long one on the heap.
    for (std::size_t size : {std::size_t{7}, std::size_t{5000}}) {
        SCOPED_TRACE(size);
        std::string text(size, 's');
        const char* buffer = text.data();
        wipe(text);
        EXPECT_TRUE(text.empty());
        ASSERT_EQ(text.data(), buffer) << "the buffer must be wiped, not swapped for another";
        EXPECT_EQ(std::string_view(buffer, size), std::string(size, '\0'));
    }
}

TEST(AppendSecret, KeepsEveryByteAcrossGrowthAndGrowsOnlyWhenFull) {
    std::string text;
    std::string expected;
    // Chunks from one byte to past several doublings, with NUL bytes among them.
    for (std::size_t chunk = 1; chunk <= 3000; chunk = chunk * 3 + 1) {
        const std::string more = std::string(chunk, static_cast<char>('a' + chunk % 26)) + '\0';
        append_secret(text, more);
        expected += more;
        ASSERT_EQ(text, expected);
    }
    text.reserve(text.size() + 10);
    const char* buffer = text.data();
    append_secret(text, "0123456789");
    EXPECT_EQ(text.data(), buffer) << "room enough: no new buffer";
    EXPECT_EQ(text, expected + "0123456789");
}

}  // namespace
}  // namespace korvane
