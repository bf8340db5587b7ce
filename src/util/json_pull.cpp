/*
 * Reads JSON text strictly from left to right through one cursor, `pos_`, with no tree built in
 * between. A caller asks `peek` for the kind of the next value and then calls the matching reader;
 * containers are opened with a begin call and walked by `next_element` or `next_key` until these
 * report the end. `depth_` and `first_` are shared by those calls and tell whether a comma is due
 * at the current level. Failures come back as results whose position is computed from `pos_`, and
 * nothing rewinds the cursor afterwards. The free functions at the end build typed fields on top
 * of the reader and turn a wrong kind of value into a type error.
 */
#include "util/json_pull.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "util/json_escape.h"

namespace korvane {
namespace {

// Levels run from 1 to this number and index `first_` directly, so raising it means enlarging that
// array too.
constexpr std::size_t kMaxNesting = 127;

// JSON allows just these four characters between tokens; `std::isspace` would also accept vertical
// tab and form feed and follow the locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

fw::Error JsonPull::error(std::string_view message) const {
    if (!with_position_) return fw::Error(std::string(message));
    const std::size_t offset = pos_ > text_.size() ? text_.size() : pos_;
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return fw::Error(std::string(message) + " at line " + std::to_string(line) + " column " +
                     std::to_string(offset - line_start));
}

void JsonPull::skip_space() {
    while (!at_end() && is_space(text_[pos_])) ++pos_;
}

// Decides by the first character alone, so a kind is no promise that the value is well formed:
// "nope" is reported as null and fails later in `read_null`. Leading white space is consumed, the
// value itself is not.
fw::Result<JsonPull::Kind> JsonPull::peek() {
    skip_space();
    if (at_end()) return error("EOF while parsing a value");
    switch (text_[pos_]) {
        case 'n':
            return Kind::kNull;
        case 't':
        case 'f':
            return Kind::kBool;
        case '"':
            return Kind::kString;
        case '[':
            return Kind::kArray;
        case '{':
            return Kind::kObject;
        default:
            if (text_[pos_] == '-' || is_digit(text_[pos_])) return Kind::kNumber;
            // Stepping over the bad character puts it inside the reported column.
            ++pos_;
            return error("expected value");
    }
}

// Matches byte by byte so that a cut-off word ("nul") gives the EOF message and a wrong letter
// ("nulx") gives "expected ident" at that letter. What follows the word is not looked at; in
// "nullx" the x is left for the next call to refuse.
fw::Result<void> JsonPull::expect_literal(std::string_view word) {
    for (char c : word) {
        if (at_end()) return error("EOF while parsing a value");
        if (text_[pos_] != c) {
            ++pos_;
            return error("expected ident");
        }
        ++pos_;
    }
    return {};
}

fw::Result<void> JsonPull::read_null() {
    skip_space();
    return expect_literal("null");
}

fw::Result<bool> JsonPull::read_bool() {
    skip_space();
    // Whatever does not start with t is compared with "false", so a value that is no boolean fails
    // there on its first differing letter.
    const bool value = !at_end() && text_[pos_] == 't';
    if (auto ok = expect_literal(value ? "true" : "false"); !ok) return std::move(ok).error();
    return value;
}

// Returns the text rather than a value: the caller picks the integer type and can quote the token
// in a message exactly as it was written.
fw::Result<std::string> JsonPull::read_number() {
    skip_space();
    const std::size_t start = pos_;
    // Consumes a run of digits and tells whether there was at least one, which the grammar demands
    // after the point and in the exponent.
    auto digits = [&] {
        const std::size_t from = pos_;
        while (!at_end() && is_digit(text_[pos_])) ++pos_;
        return pos_ > from;
    };
    if (!at_end() && text_[pos_] == '-') ++pos_;
    // A leading zero stands alone in JSON. From "012" only "0" is taken, and the remaining "12"
    // fails in whatever call comes next, such as `finish` or `next_element`.
    if (!at_end() && text_[pos_] == '0') {
        ++pos_;
    } else if (!digits()) {
        if (!at_end()) ++pos_;
        return error("invalid number");
    }
    bool is_float = false;
    if (!at_end() && text_[pos_] == '.') {
        ++pos_;
        is_float = true;
        if (!digits()) {
            if (!at_end()) ++pos_;
            return error(at_end() ? "EOF while parsing a value" : "invalid number");
        }
    }
    if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        is_float = true;
        if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (!digits()) {
            if (!at_end()) ++pos_;
            return error(at_end() ? "EOF while parsing a value" : "invalid number");
        }
    }
    // The copy also provides the terminating null that `strtod` needs and a view does not promise.
    std::string token(text_.substr(start, pos_ - start));
    // The conversion is only a range check and its value is dropped. `strtod` sets ERANGE for
    // underflow as well, hence the test for infinity: "1e999" is refused, while "1e-999" passes.
    // Integers are not checked here, as their limit depends on the field being read.
    if (is_float) {
        errno = 0;
        const double v = std::strtod(token.c_str(), nullptr);
        if (errno == ERANGE && std::isinf(v)) return error("number out of range");
    }
    return token;
}

// Text is unescaped into `out` while the cursor moves past the closing quote. Bytes from 0x80 up
// are copied as they stand.
fw::Result<std::string> JsonPull::read_string() {
    skip_space();
    if (at_end() || text_[pos_] != '"') return error("expected value");
    ++pos_;
    std::string out;
    // Reads four hex digits of either case, shifting in four bits per digit. It consumes as it
    // goes, so after a failure `pos_` lies just behind the bad digit.
    auto hex4 = [&](std::uint32_t& v) -> bool {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return false;
            const char c = text_[pos_++];
            v <<= 4;
            if (is_digit(c)) {
                v |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                v |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                v |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    };
    for (;;) {
        if (at_end()) return error("EOF while parsing a string");
        const char c = text_[pos_++];
        if (c == '"') return out;
        // The cast matters where `char` is signed: bytes of multi-byte UTF-8 characters would be
        // negative and count as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
            return error("control character (\\u0000-\\u001F) found while parsing a string");
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (at_end()) return error("EOF while parsing a string");
        const char e = text_[pos_++];
        if (const auto escaped = json_short_escape(e)) {
            out.push_back(*escaped);
            continue;
        }
        switch (e) {
            case 'u': {
                std::uint32_t cp;
                if (!hex4(cp))
                    return error(at_end() ? "EOF while parsing a string" : "invalid escape");
                // A code unit from the second half of a surrogate pair may only follow one from
                // the first half, and that case is consumed below.
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return error("lone leading surrogate in hex escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low;
                    if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
                        return error("unexpected end of hex escape");
                    }
                    pos_ += 2;
                    if (!hex4(low)) return error("invalid escape");
                    if (low < 0xDC00 || low > 0xDFFF)
                        return error("lone leading surrogate in hex escape");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, cp);
                break;
            }
            default:
                return error("invalid escape");
        }
    }
}

// Shared by both begin calls, after the bracket has been consumed. The 127th nested container
// still opens and the 128th fails. The flag has to be set each time because a closed sibling at
// the same level leaves false in its slot.
fw::Result<void> JsonPull::enter() {
    if (depth_ + 1 > kMaxNesting) return error("recursion limit exceeded");
    ++depth_;
    first_[depth_] = true;
    return {};
}

fw::Result<void> JsonPull::begin_array() {
    skip_space();
    if (at_end() || text_[pos_] != '[') return error("expected value");
    ++pos_;
    return enter();
}

// Must be called with the array as the innermost open container and with the previous element
// fully read. For "[1,2]" the first call finds the flag true and expects no comma, the second
// consumes the comma, and the third sees the bracket and returns false.
fw::Result<bool> JsonPull::next_element() {
    skip_space();
    if (at_end()) return error("EOF while parsing a list");
    if (text_[pos_] == ']') {
        ++pos_;
        // Going back one level makes the flag of the enclosing container current again; it is
        // already false there if this array was one of its elements.
        --depth_;
        return false;
    }
    // A comma before the first element is not consumed: for "[,1]" this returns true and the value
    // read next fails with "expected value".
    if (!first_[depth_]) {
        if (text_[pos_] != ',') {
            ++pos_;
            return error("expected `,` or `]`");
        }
        ++pos_;
        skip_space();
        if (!at_end() && text_[pos_] == ']') {
            ++pos_;
            return error("trailing comma");
        }
    }
    first_[depth_] = false;
    return true;
}

fw::Result<void> JsonPull::begin_object() {
    skip_space();
    if (at_end() || text_[pos_] != '{') return error("expected value");
    ++pos_;
    return enter();
}

// Follows the same comma rules as `next_element`, then reads the key and its colon, so the caller
// must read or skip the value before calling again. An empty key is an engaged optional holding
// "", distinct from the nullopt that marks the end. Repeated keys are handed out as they come;
// noticing them is up to the caller.
fw::Result<std::optional<std::string>> JsonPull::next_key() {
    skip_space();
    if (at_end()) return error("EOF while parsing an object");
    if (text_[pos_] == '}') {
        ++pos_;
        --depth_;
        return std::optional<std::string>();
    }
    if (!first_[depth_]) {
        if (text_[pos_] != ',') {
            ++pos_;
            return error("expected `,` or `}`");
        }
        ++pos_;
        skip_space();
        if (!at_end() && text_[pos_] == '}') {
            ++pos_;
            return error("trailing comma");
        }
    }
    first_[depth_] = false;
    skip_space();
    if (at_end()) return error("EOF while parsing an object");
    if (text_[pos_] != '"') {
        ++pos_;
        return error("key must be a string");
    }
    auto key = read_string();
    if (!key) return std::move(key).error();
    skip_space();
    if (at_end()) return error("EOF while parsing an object");
    if (text_[pos_] != ':') {
        ++pos_;
        return error("expected `:`");
    }
    ++pos_;
    return std::optional<std::string>(std::move(*key));
}

// Without `count_surplus_` nothing more is read, so the position stays at the first surplus
// element. Otherwise the rest of the array is read to learn its full length: for [1,2,3,4] and two
// fields, the count goes from 2 to 3 and 4, giving "invalid length 4". A syntax error in the
// remaining elements is returned instead.
fw::Error JsonPull::surplus_elements(std::size_t fields) {
    if (!count_surplus_) return error("trailing characters");
    std::size_t length = fields;
    for (;;) {
        if (auto skipped = skip_value(); !skipped) return std::move(skipped).error();
        ++length;
        auto more = next_element();
        if (!more) return std::move(more).error();
        if (!*more) break;
    }
    return error("invalid length " + std::to_string(length) + ", expected fewer elements in array");
}

// Goes through the same readers as wanted values, so skipped text must be valid JSON too. The
// recursion is bounded because each container passes through `enter`.
fw::Result<void> JsonPull::skip_value() {
    auto kind = peek();
    if (!kind) return std::move(kind).error();
    switch (*kind) {
        case Kind::kNull:
            return read_null();
        case Kind::kBool: {
            auto b = read_bool();
            if (!b) return std::move(b).error();
            return {};
        }
        case Kind::kNumber: {
            auto n = read_number();
            if (!n) return std::move(n).error();
            return {};
        }
        case Kind::kString: {
            auto s = read_string();
            if (!s) return std::move(s).error();
            return {};
        }
        case Kind::kArray: {
            if (auto ok = begin_array(); !ok) return ok;
            for (;;) {
                auto more = next_element();
                if (!more) return std::move(more).error();
                if (!*more) return {};
                if (auto ok = skip_value(); !ok) return ok;
            }
        }
        case Kind::kObject: {
            if (auto ok = begin_object(); !ok) return ok;
            for (;;) {
                auto key = next_key();
                if (!key) return std::move(key).error();
                if (!*key) return {};
                if (auto ok = skip_value(); !ok) return ok;
            }
        }
    }
    return {};
}

// To be called after the top-level value; the readers stop right behind their value and leave what
// follows unexamined.
fw::Result<void> JsonPull::finish() {
    skip_space();
    if (!at_end()) {
        ++pos_;
        return error("trailing characters");
    }
    return {};
}

fw::Result<std::string> JsonPull::describe_and_skip() {
    auto kind = peek();
    if (!kind) return std::move(kind).error();
    switch (*kind) {
        case Kind::kNull:
            if (auto ok = read_null(); !ok) return std::move(ok).error();
            return std::string("null");
        case Kind::kBool: {
            auto b = read_bool();
            if (!b) return std::move(b).error();
            return std::string(*b ? "boolean `true`" : "boolean `false`");
        }
        case Kind::kNumber: {
            auto n = read_number();
            if (!n) return std::move(n).error();
            // A point or an exponent makes a number a float, whatever its value: "1e3" is
            // described as floating point `1e3`.
            const bool is_float = n->find_first_of(".eE") != std::string::npos;
            return std::string(is_float ? "floating point `" : "integer `") + *n + "`";
        }
        case Kind::kString: {
            auto s = read_string();
            if (!s) return std::move(s).error();
            return std::string("string");
        }
        case Kind::kArray:
        case Kind::kObject: {
            if (auto ok = skip_value(); !ok) return std::move(ok).error();
            return std::string(*kind == Kind::kArray ? "sequence" : "map");
        }
    }
    return std::string();
}

// The offending value is read before the error is made, so the position is its end: for the text
// "true" the column is 4. If that value is malformed, its syntax error takes precedence over the
// type error.
fw::Error type_error(JsonPull& in, std::string_view expected) {
    auto found = in.describe_and_skip();
    if (!found) return std::move(found).error();
    return in.error("invalid type: " + *found + ", expected " + std::string(expected));
}

namespace {

// Parses the decimal digits of an integer token without sign; nullopt on overflow.
std::optional<std::uint64_t> parse_u64(std::string_view digits) {
    std::uint64_t v = 0;
    for (char c : digits) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since unsigned arithmetic would wrap silently. With v =
        // 1844674407370955161 a last digit of 5 still fits, giving the 64-bit maximum; for 6 the
        // quotient drops to 1844674407370955160 and the number is refused.
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

}  // namespace

// A `bits` value other than 32 is handled as 64.
fw::Result<std::uint64_t> read_unsigned(JsonPull& in, int bits) {
    const std::string type = bits == 32 ? "u32" : "u64";
    auto kind = in.peek();
    if (!kind) return std::move(kind).error();
    if (*kind != JsonPull::Kind::kNumber) return type_error(in, type);
    auto token = in.read_number();
    if (!token) return std::move(token).error();
    const bool is_float = token->find_first_of(".eE") != std::string::npos;
    if (is_float)
        return in.error("invalid type: floating point `" + *token + "`, expected " + type);
    if ((*token)[0] == '-') {
        // Negative zero is the one signed token that has an unsigned value.
        if (*token == "-0") return std::uint64_t{0};
        return in.error("invalid value: integer `" + *token + "`, expected " + type);
    }
    auto value = parse_u64(*token);
    // An integer too large for 64 bits is reported as a floating point number, while one that
    // merely exceeds 32 bits is an "invalid value".
    if (!value) return in.error("invalid type: floating point `" + *token + "`, expected " + type);
    if (bits == 32 && *value > 0xFFFFFFFFull) {
        return in.error("invalid value: integer `" + *token + "`, expected " + type);
    }
    return *value;
}

fw::Result<std::int32_t> read_i32(JsonPull& in) {
    auto kind = in.peek();
    if (!kind) return std::move(kind).error();
    if (*kind != JsonPull::Kind::kNumber) return type_error(in, "i32");
    auto token = in.read_number();
    if (!token) return std::move(token).error();
    if (token->find_first_of(".eE") != std::string::npos) {
        return in.error("invalid type: floating point `" + *token + "`, expected i32");
    }
    const bool negative = (*token)[0] == '-';
    auto magnitude = parse_u64(std::string_view(*token).substr(negative ? 1 : 0));
    if (!magnitude) return in.error("invalid type: floating point `" + *token + "`, expected i32");
    // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not.
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    if (*magnitude > limit)
        return in.error("invalid value: integer `" + *token + "`, expected i32");
    // Negating in 64 bits keeps 2147483648 representable until the result is narrowed to
    // -2147483648.
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude))
                    : static_cast<std::int32_t>(*magnitude);
}

fw::Result<bool> read_bool_field(JsonPull& in) {
    auto kind = in.peek();
    if (!kind) return std::move(kind).error();
    if (*kind != JsonPull::Kind::kBool) return type_error(in, "a boolean");
    return in.read_bool();
}

// Peeking first gives a wrong kind the "invalid type" message; `read_string` alone would only say
// "expected value".
fw::Result<std::string> read_text_field(JsonPull& in) {
    auto kind = in.peek();
    if (!kind) return std::move(kind).error();
    if (*kind != JsonPull::Kind::kString) return type_error(in, "a string");
    return in.read_string();
}

// Null becomes nullopt and "" an engaged empty string, so the two stay distinguishable.
fw::Result<std::optional<std::string>> read_optional_text_field(JsonPull& in) {
    auto kind = in.peek();
    if (!kind) return std::move(kind).error();
    if (*kind == JsonPull::Kind::kNull) {
        if (auto ok = in.read_null(); !ok) return std::move(ok).error();
        return std::optional<std::string>();
    }
    auto text = read_text_field(in);
    if (!text) return std::move(text).error();
    return std::optional<std::string>(std::move(*text));
}

// An empty array gives an empty vector. Elements must be strings, so a null among them is a type
// error, and a failure discards the texts gathered so far.
fw::Result<std::vector<std::string>> read_text_list_field(JsonPull& in) {
    auto kind = in.peek();
    if (!kind) return std::move(kind).error();
    if (*kind != JsonPull::Kind::kArray) return type_error(in, "a sequence");
    if (auto ok = in.begin_array(); !ok) return std::move(ok).error();
    std::vector<std::string> out;
    for (;;) {
        auto more = in.next_element();
        if (!more) return std::move(more).error();
        if (!*more) return out;
        auto text = read_text_field(in);
        if (!text) return std::move(text).error();
        out.push_back(std::move(*text));
    }
}

}  // namespace korvane
