/*
 * Draws bytes from OpenSSL's generator into a caller's buffer or a new string, and returns an
 * error instead of bytes when a draw fails.
 */
#include "util/random.h"

#include <openssl/rand.h>

#include <climits>

namespace korvane {

fw::Result<void> fill_secure_random(unsigned char* out, std::size_t size) {
    while (size > 0) {
        // RAND_bytes takes an int length, so a larger request is filled in pieces of at most
        // INT_MAX.
        const int chunk = size > INT_MAX ? INT_MAX : static_cast<int>(size);
        if (RAND_bytes(out, chunk) != 1) return fw::Error("secure_random_failed");
        out += chunk;
        size -= static_cast<std::size_t>(chunk);
    }
    return {};
}

fw::Result<std::string> secure_random_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    auto filled = fill_secure_random(reinterpret_cast<unsigned char*>(bytes.data()), size);
    if (!filled) return std::move(filled).error();
    return bytes;
}

}  // namespace korvane
