// The container a barcode stream carries: magic "KVC1", a method byte, the file name, the
// original size and its CRC-32, then the body. The codec never compresses; the payload it
// is given is already compressed. Method 0 stores the original bytes as they are. Method 1
// carries one canonical Base64 text inside the original (the whole of it, or the contents of
// one double-quoted string) as the bytes it encodes, and the receiver encodes them again,
// so the original comes back byte for byte at three quarters of the length.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::codec {

enum class ContainerMethod : uint8_t { kStored = 0, kBase64Bytes = 1 };

// True when `bytes` is valid UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF) and holds no NUL.
bool is_valid_name(std::span<const uint8_t> bytes);

// Where method 1 applies to `text`: the longest run that is the whole text or sits between
// two double quotes, and that is canonical Base64 (standard alphabet, "=" padding to a
// multiple of 4, no line breaks, zero unused bits: decoding and encoding again gives the
// same text), when carrying its bytes saves more than the 8 bytes the method adds.
struct Base64Span {
    size_t offset = 0;
    size_t length = 0;  // characters; the bytes are length / 4 * 3 less the padding
};
std::optional<Base64Span> find_base64_span(std::span<const uint8_t> text);

// Builds the container, with method 1 when `preferred` allows it and find_base64_span finds
// a run, else method 0. The caller has checked the name (<= 255 bytes, is_valid_name) and
// that the body holds at most MAX_FILE bytes.
std::vector<uint8_t> build_container(std::span<const uint8_t> name, std::span<const uint8_t> body,
                                     ContainerMethod preferred = ContainerMethod::kBase64Bytes);

struct ContainerView {
    std::span<const uint8_t> name;  // within the parsed bytes
    std::vector<uint8_t> body;      // the original bytes
};

// Parses a container of exactly its stated length (trailing zero padding of the last
// fountain block is allowed). Gives nothing for a wrong magic, an unknown method, an
// invalid name, a size over MAX_FILE, a length that does not add up, a Base64 run that
// does not fit the original, or an original whose CRC-32 does not match.
std::optional<ContainerView> parse_container(std::span<const uint8_t> bytes);

// The automatic file id: FNV-1a-32 of the container, reduced into 1...0x7FFFFFFE.
uint32_t automatic_file_id(std::span<const uint8_t> container);

// Length of the longest prefix of `text` (at most `cap` bytes) that ends on a UTF-8
// character boundary.
size_t utf8_prefix(std::span<const uint8_t> text, size_t cap);

}  // namespace korvane::codec
