// The stored container a barcode stream carries: magic "KVC1", method 0 (stored), the
// file name, the original size and its CRC-32, then the original bytes. The codec never
// compresses; the payload it is given is already compressed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::codec {

// True when `bytes` is valid UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF) and holds no NUL.
bool is_valid_name(std::span<const uint8_t> bytes);

// Builds the container. The caller has checked the name (<= 255 bytes, is_valid_name)
// and that the body holds at most MAX_FILE bytes.
std::vector<uint8_t> build_container(std::span<const uint8_t> name, std::span<const uint8_t> body);

struct ContainerView {
    std::span<const uint8_t> name;
    std::span<const uint8_t> body;
};

// Parses a container of exactly its stated length (trailing zero padding of the last
// fountain block is allowed). Gives nothing for a wrong magic, a method other than 0,
// an invalid name, a size over MAX_FILE, a length that does not add up or a body whose
// CRC-32 does not match.
std::optional<ContainerView> parse_container(std::span<const uint8_t> bytes);

// The automatic file id: FNV-1a-32 of the container, reduced into 1...0x7FFFFFFE.
uint32_t automatic_file_id(std::span<const uint8_t> container);

// Length of the longest prefix of `text` (at most `cap` bytes) that ends on a UTF-8
// character boundary.
size_t utf8_prefix(std::span<const uint8_t> text, size_t cap);

}  // namespace korvane::codec
