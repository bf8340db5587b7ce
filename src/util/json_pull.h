// A pull reader over strict JSON text, for reading declared records (settings, groups)
// straight from the text: it sees repeated keys and knows the line and column of every
// failure. Nesting is limited to 127 levels ("recursion limit exceeded").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/fw/result.h"

namespace korvane {

class JsonPull {
  public:
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

    // `with_position`: whether error() appends " at line {} column {}".
    explicit JsonPull(std::string_view text, bool with_position = true)
        : text_(text), with_position_(with_position) {}

    // The kind of the next value, without reading it. Fails with "EOF while parsing a value"
    // or "expected value".
    fw::Result<Kind> peek();

    fw::Result<void> read_null();
    fw::Result<bool> read_bool();
    // The number's text, checked against the JSON grammar ("invalid number").
    fw::Result<std::string> read_number();
    // The unescaped string.
    fw::Result<std::string> read_string();

    fw::Result<void> begin_array();
    // Before each element: true when one follows, false after the closing "]". Fails with
    // "expected `,` or `]`", "trailing comma" or "EOF while parsing a list".
    fw::Result<bool> next_element();

    fw::Result<void> begin_object();
    // The next key with its ":" read, or nullopt after the closing "}". Fails with
    // "key must be a string", "expected `:`", "expected `,` or `}`", "trailing comma" or
    // "EOF while parsing an object".
    fw::Result<std::optional<std::string>> next_key();

    // Reads over one well-formed value.
    fw::Result<void> skip_value();

    // Only white space may remain ("trailing characters").
    fw::Result<void> finish();

    // Reading a value that was parsed already (and written out again) rather than a file:
    // a record array longer than its field list then fails with
    // "invalid length {n}, expected fewer elements in array" instead of "trailing characters".
    void count_surplus_elements() { count_surplus_ = true; }
    // The failure of a record array holding more than `fields` elements, called with the
    // reader at the first surplus element.
    fw::Error surplus_elements(std::size_t fields);

    // "{message} at line {} column {}" for the place reading has reached (the message alone
    // without positions).
    fw::Error error(std::string_view message) const;
    // Describes the next value for a type error: "null", "boolean `true`", "integer `5`",
    // "floating point `1.5`", "string" (never its content), "sequence" or "map"; reads it.
    fw::Result<std::string> describe_and_skip();

  private:
    void skip_space();
    bool at_end() const { return pos_ >= text_.size(); }
    fw::Result<void> enter();
    fw::Result<void> expect_literal(std::string_view word);

    std::string_view text_;
    bool with_position_;
    bool count_surplus_ = false;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    // Per open container whether it has had an element yet; bits beyond 128 are never
    // needed because of the nesting limit.
    bool first_[130] = {};
};

// Reads an unsigned integer field of `bits` bits (64 or 32) from the next value, naming the
// type "u64"/"u32" in failures: "invalid type: {found}, expected u64" or
// "invalid value: integer `-1`, expected u64".
fw::Result<std::uint64_t> read_unsigned(JsonPull& in, int bits);
// A signed 32-bit integer field ("i32").
fw::Result<std::int32_t> read_i32(JsonPull& in);
// A boolean field ("a boolean").
fw::Result<bool> read_bool_field(JsonPull& in);
// A text field ("a string").
fw::Result<std::string> read_text_field(JsonPull& in);
// A text field that may be null.
fw::Result<std::optional<std::string>> read_optional_text_field(JsonPull& in);
// An array of texts ("a sequence" / "a string").
fw::Result<std::vector<std::string>> read_text_list_field(JsonPull& in);

// Reads the next value as a type error: "invalid type: {found}, expected {expected}".
fw::Error type_error(JsonPull& in, std::string_view expected);

// One declared field of a record read by read_record.
template <class R>
struct RecordField {
    std::string_view key;
    fw::Result<void> (*read)(JsonPull&, R&);
    bool required = false;
};

// Reads a record from an object (declared keys in any order, others skipped, a repeated
// declared key fails with "duplicate field `{}`", a missing required one with
// "missing field `{}`") or from an array of its values in declaration order. A shorter
// array keeps the remaining fields of `record` unless `short_array_fails`, which gives
// "invalid length {n}, expected struct {name} with {N} elements"; a longer one fails with
// "trailing characters" (see JsonPull::count_surplus_elements). Any other value:
// "invalid type: {found}, expected struct {name}".
template <class R, std::size_t N>
fw::Result<R> read_record(JsonPull& in, std::string_view name,
                          const std::array<RecordField<R>, N>& fields, R record,
                          bool short_array_fails) {
    auto kind = in.peek();
    if (!kind) return std::move(kind).error();
    if (*kind == JsonPull::Kind::kObject) {
        if (auto ok = in.begin_object(); !ok) return std::move(ok).error();
        std::array<bool, N> seen{};
        for (;;) {
            auto key = in.next_key();
            if (!key) return std::move(key).error();
            if (!*key) break;
            std::size_t i = 0;
            while (i < N && fields[i].key != **key) ++i;
            if (i == N) {
                if (auto ok = in.skip_value(); !ok) return std::move(ok).error();
                continue;
            }
            if (seen[i]) return in.error("duplicate field `" + **key + "`");
            seen[i] = true;
            if (auto ok = fields[i].read(in, record); !ok) return std::move(ok).error();
        }
        for (std::size_t i = 0; i < N; ++i) {
            if (fields[i].required && !seen[i]) {
                return in.error("missing field `" + std::string(fields[i].key) + "`");
            }
        }
        return record;
    }
    if (*kind == JsonPull::Kind::kArray) {
        if (auto ok = in.begin_array(); !ok) return std::move(ok).error();
        for (std::size_t i = 0; i < N; ++i) {
            auto more = in.next_element();
            if (!more) return std::move(more).error();
            if (!*more) {
                if (!short_array_fails) return record;
                return in.error("invalid length " + std::to_string(i) + ", expected struct " +
                                std::string(name) + " with " + std::to_string(N) + " elements");
            }
            if (auto ok = fields[i].read(in, record); !ok) return std::move(ok).error();
        }
        auto more = in.next_element();
        if (!more) return std::move(more).error();
        if (*more) return in.surplus_elements(N);
        return record;
    }
    return type_error(in, "struct " + std::string(name));
}

}  // namespace korvane
