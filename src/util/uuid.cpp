/*
 * Draws 16 random bytes, sets the fixed bits and spells the result as grouped hexadecimal; a
 * failed draw is passed on.
 */
#include "util/uuid.h"

#include "util/random.h"

namespace korvane {

std::string uuid_v4_from_bytes(std::string_view bytes16) {
    static constexpr char kHex[] = "0123456789abcdef";
    unsigned char b[16];
    // The length is not checked here: callers must pass at least 16 bytes.
    for (int i = 0; i < 16; ++i) b[i] = static_cast<unsigned char>(bytes16[i]);
    // The high digit becomes 4 and the low one is kept: 0xAB turns into 0x4B.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    // Only the top two bits are fixed, to binary 10: 0xFF turns into 0xBF.
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[b[i] >> 4]);
        out.push_back(kHex[b[i] & 0x0F]);
    }
    return out;
}

fw::Result<std::string> new_uuid_v4() {
    auto bytes = secure_random_bytes(16);
    if (!bytes) return std::move(bytes).error();
    return uuid_v4_from_bytes(*bytes);
}

}  // namespace korvane
