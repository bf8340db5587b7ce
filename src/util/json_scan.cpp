/*
 * Checks a JSON array in one pass and records where each element lies, how deep it nests and
 * whether its text already has the form the writer would give it, so elements can be handled as
 * slices of the original text. `Scanner` does this by recursive descent over one cursor; its
 * methods return false on a refusal, which ends the whole scan, and merely clear a flag when text
 * is valid but spelled differently from the writer's form. The remaining functions work on text in
 * that written form: they find where a value ends, view or unescape a string, and append a string
 * with the writer's escapes. They rely on well-formed input instead of checking it again, so the
 * scan or the writer has to come first.
 */
#include "util/json_scan.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <stdlib.h>

#include "korvane/fw/utf8.h"
#include "util/json_escape.h"

namespace korvane {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether any of the eight bytes at `at` is a control character, a quotation mark, a
// backslash or not ASCII (the bytes a string scan must look at one by one).
bool needs_look(const char* at) {
    // `kOnes` repeats a byte across the word and `kHigh` selects the top bit of each byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::uint64_t w;
    std::memcpy(&w, at, sizeof w);
    // A zero byte becomes 0xFF when 1 is subtracted, and `~x` keeps its top bit, so the result is
    // nonzero. A borrow may also mark a byte above a real zero, which does no harm because only
    // "any or none" is asked; for the same reason byte order does not matter.
    auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    // The same borrow trick with 0x20 finds control characters: a byte below 0x20 wraps to a value
    // with its top bit set. Bytes of 0x80 and more are removed by `~w` here and caught by `w &
    // kHigh` instead.
    const std::uint64_t below_space = (w - 0x20 * kOnes) & ~w & kHigh;
    // XOR with a repeated character turns its occurrences into zero bytes, which reduces the
    // search for a quote or backslash to the zero test.
    return ((w & kHigh) | below_space | has_zero(w ^ ('"' * kOnes)) |
            has_zero(w ^ ('\\' * kOnes))) != 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The recursive scan. Recursion is bounded by the nesting limit, which is checked before
// each descent.
class Scanner {
  public:
    Scanner(std::string_view text, std::size_t max_nesting)
        : t_(text), max_nesting_(max_nesting) {}

    // Walks the outer array itself instead of using `array`, because spans are recorded only for
    // its direct elements. `compact` concerns white space around and between those elements; white
    // space inside an element affects that element's `written_form` alone.
    std::optional<JsonArrayScan> scan() {
        JsonArrayScan result;
        result.compact = true;
        if (skip_space()) result.compact = false;
        if (at_end() || t_[p_] != '[') return std::nullopt;
        ++p_;
        if (skip_space()) result.compact = false;
        if (!at_end() && t_[p_] == ']') {
            ++p_;
        } else {
            for (;;) {
                JsonElementSpan element;
                element.offset = p_;
                element.is_object = !at_end() && t_[p_] == '{';
                // Both fields collect facts about a single element and must be reset before each
                // one, or a nested or reformatted element would colour those after it.
                written_ = true;
                deepest_ = 1;
                // The outer array counts as level 1. A closing bracket after a comma also arrives
                // here and is refused, since no value starts with it.
                if (!value(1)) return std::nullopt;
                element.length = p_ - element.offset;
                // Counts the element's own containers: for [{"a":[1]}] the object is level 2 and
                // the inner array level 3, so the nesting is 2. A scalar gives 0.
                element.nesting = deepest_ - 1;
                element.written_form = written_;
                result.elements.push_back(element);
                if (skip_space()) result.compact = false;
                if (at_end()) return std::nullopt;
                if (t_[p_] == ']') {
                    ++p_;
                    break;
                }
                if (t_[p_] != ',') return std::nullopt;
                ++p_;
                if (skip_space()) result.compact = false;
            }
        }
        if (skip_space()) result.compact = false;
        // Anything behind the closing bracket other than white space refuses the whole text.
        if (!at_end()) return std::nullopt;
        return result;
    }

  private:
    bool at_end() const { return p_ >= t_.size(); }

    // True when it skipped anything.
    bool skip_space() {
        const std::size_t from = p_;
        while (!at_end() && is_space(t_[p_])) ++p_;
        return p_ > from;
    }

    // White space inside an element.
    void inner_space() {
        if (skip_space()) written_ = false;
    }

    // A value inside containers `level` deep.
    bool value(std::size_t level) {
        // This check is what lets the branches below, `number` included, look at the current
        // character without testing for the end.
        if (at_end()) return false;
        switch (t_[p_]) {
            case '{':
                return object(level + 1);
            case '[':
                return array(level + 1);
            case '"': {
                bool plain = false;
                return string(plain);
            }
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            default:
                return number();
        }
    }

    // The limit is tested before the bracket is consumed and before any deeper call, which bounds
    // the stack. `max_nesting_` includes the outer array, so with a limit of 2 an element may be a
    // container but hold no other.
    bool enter(std::size_t level) {
        if (level > max_nesting_) return false;
        if (level > deepest_) deepest_ = level;
        ++p_;
        inner_space();
        return true;
    }

    bool array(std::size_t level) {
        if (!enter(level)) return false;
        if (!at_end() && t_[p_] == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            if (!value(level)) return false;
            inner_space();
            if (at_end()) return false;
            if (t_[p_] == ']') {
                ++p_;
                return true;
            }
            if (t_[p_] != ',') return false;
            ++p_;
            inner_space();
        }
    }

    bool object(std::size_t level) {
        if (!enter(level)) return false;
        if (!at_end() && t_[p_] == '}') {
            ++p_;
            return true;
        }
        std::string_view previous;
        bool previous_plain = false;
        bool first = true;
        for (;;) {
            if (at_end() || t_[p_] != '"') return false;
            const std::size_t key_start = p_ + 1;
            bool plain = false;
            if (!string(plain)) return false;
            // The view excludes both quotes. For "ab" starting at 0, `key_start` is 1 and the
            // cursor ends at 4, so the length is 4 - 1 - 1 = 2.
            const std::string_view key = t_.substr(key_start, p_ - 1 - key_start);
            // Keys are compared as written; that is their byte order only without escapes.
            if (!plain || (!first && !previous_plain) || (!first && !(previous < key))) {
                // The strict comparison means that a repeated key clears the flag just as an
                // unsorted one does; neither makes the object invalid.
                written_ = false;
            }
            previous = key;
            previous_plain = plain;
            first = false;
            inner_space();
            if (at_end() || t_[p_] != ':') return false;
            ++p_;
            inner_space();
            if (!value(level)) return false;
            inner_space();
            if (at_end()) return false;
            if (t_[p_] == '}') {
                ++p_;
                return true;
            }
            if (t_[p_] != ',') return false;
            ++p_;
            inner_space();
        }
    }

    bool literal(std::string_view word) {
        // Near the end of the text `substr` yields fewer characters, which simply compare unequal.
        // Characters following the word are left for the caller, which accepts only white space, a
        // comma or a closing bracket.
        if (t_.substr(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool number() {
        const std::size_t start = p_;
        const bool negative = t_[p_] == '-';
        if (negative) ++p_;
        if (at_end() || !is_digit(t_[p_])) return false;
        // After a leading zero no further digit is consumed, so "01" leaves the 1 behind and the
        // caller refuses it.
        if (t_[p_] == '0') {
            ++p_;
        } else {
            while (!at_end() && is_digit(t_[p_])) ++p_;
        }
        bool integer = true;
        if (!at_end() && t_[p_] == '.') {
            integer = false;
            ++p_;
            if (at_end() || !is_digit(t_[p_])) return false;
            while (!at_end() && is_digit(t_[p_])) ++p_;
        }
        if (!at_end() && (t_[p_] == 'e' || t_[p_] == 'E')) {
            integer = false;
            ++p_;
            if (!at_end() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
            if (at_end() || !is_digit(t_[p_])) return false;
            while (!at_end() && is_digit(t_[p_])) ++p_;
        }
        // The reader keeps integers that fit 64 bits (signed when negative) as integers, which
        // the writer writes back digit for digit; "-0" becomes 0 and anything else a float,
        // whose text the writer chooses itself.
        if (!integer) {
            written_ = false;
            // The reader refuses a float too large for a double. (Read in the C locale, as the
            // reader does, whatever the program's locale says of decimal points.)
            static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
            const std::string token(t_.substr(start, p_ - start));
            return std::isfinite(::strtod_l(token.c_str(), nullptr, c_locale));
        }
        const std::size_t sign = negative ? 1 : 0;
        const std::string_view digits = t_.substr(start + sign, p_ - start - sign);
        // Comparing text is enough: without leading zeros a longer number is larger, and among
        // equal lengths digit order is numeric order. 18446744073709551615 keeps the flag, while
        // 18446744073709551616 clears it but is still accepted.
        const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
        if ((negative && digits == "0") || digits.size() > limit.size() ||
            (digits.size() == limit.size() && digits > limit)) {
            written_ = false;
        }
        return true;
    }

    // A string at p_; `plain` tells whether it holds no escape. Checks UTF-8 as the strict
    // reader does and refuses what it refuses.
    bool string(bool& plain) {
        // The caller has seen the opening quote, so it is passed without a test.
        ++p_;
        plain = true;
        for (;;) {
            // The common bytes first, eight at a time while none of them needs a look.
            while (p_ + 8 <= t_.size() && !needs_look(t_.data() + p_)) p_ += 8;
            while (!at_end()) {
                const auto c = static_cast<unsigned char>(t_[p_]);
                // Repeats the conditions of `needs_look` for single bytes; the two must agree on
                // which bytes are common. It finds the exact byte within a marked group and also
                // handles the last bytes of the text, where fewer than eight remain.
                if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
                ++p_;
            }
            if (at_end()) return false;
            const auto c = static_cast<unsigned char>(t_[p_]);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                plain = false;
                if (!escape()) return false;
                continue;
            }
            if (!utf8_sequence()) return false;
        }
    }

    bool escape() {
        ++p_;
        if (at_end()) return false;
        const char e = t_[p_++];
        switch (e) {
            case '"':
            case '\\':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                return true;
            case '/':
                // An escaped slash is valid but the writer emits it bare, so the element no longer
                // matches the written form.
                written_ = false;
                return true;
            case 'u':
                break;
            default:
                return false;
        }
        const auto unit = hex4();
        if (!unit) return false;
        // The second half of a surrogate pair is refused when no first half precedes it.
        if (*unit >= 0xDC00 && *unit <= 0xDFFF) return false;
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            // A valid pair stands for a character above U+FFFF, which the writer does not escape.
            written_ = false;
            if (t_.substr(p_, 2) != "\\u") return false;
            p_ += 2;
            const auto low = hex4();
            return low && *low >= 0xDC00 && *low <= 0xDFFF;
        }
        // The writer writes \u only for control characters it has no short escape for, with
        // lower-case digits.
        const bool short_form = *unit == 0x08 || *unit == 0x09 || *unit == 0x0A ||
                                *unit == 0x0C || *unit == 0x0D;
        if (*unit >= 0x20 || short_form || !lower_hex_) written_ = false;
        return true;
    }

    // The cursor moves only once all four digits have proved valid.
    std::optional<std::uint32_t> hex4() {
        if (p_ + 4 > t_.size()) return std::nullopt;
        std::uint32_t unit = 0;
        lower_hex_ = true;
        for (int i = 0; i < 4; ++i) {
            const char c = t_[p_ + i];
            const int v = hex_value(c);
            if (v < 0) return std::nullopt;
            if (c >= 'A' && c <= 'F') lower_hex_ = false;
            unit = unit * 16 + static_cast<std::uint32_t>(v);
        }
        p_ += 4;
        return unit;
    }

    // One multi-byte UTF-8 sequence at p_.
    bool utf8_sequence() {
        const fw::Utf8Step step = fw::utf8_step(t_.substr(p_));
        if (!step.valid) return false;
        p_ += step.length;
        return true;
    }

    std::string_view t_;
    std::size_t max_nesting_;
    std::size_t p_ = 0;
    std::size_t deepest_ = 1;
    bool written_ = true;
    bool lower_hex_ = true;
};

}  // namespace

std::optional<JsonArrayScan> scan_json_array(std::string_view text, std::size_t max_nesting) {
    return Scanner(text, max_nesting).scan();
}

namespace detail {

// `text` must start at the opening quote; the result is the length including both quotes. In
// "a\"b" the quote at 3 follows one backslash and is skipped, and the one at 5 ends the string,
// giving 6. Without a closing quote the result is one more than the size, which no complete string
// can give.
std::size_t written_string_length(std::string_view text) {
    // The closing quote is the first one after an even run of backslashes (none included).
    std::size_t p = 1;
    while (p < text.size()) {
        const void* quote = std::memchr(text.data() + p, '"', text.size() - p);
        if (quote == nullptr) break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
        // Counting back stops at `p`, so backslashes before an earlier quote are not counted
        // again. Two backslashes are an escaped backslash, and a quote after them does close the
        // string.
        std::size_t run = at;
        while (run > p && text[run - 1] == '\\') --run;
        if ((at - run) % 2 == 0) return at + 1;
        p = at + 1;
    }
    return text.size() + 1;
}

// Measures the value at the start of `text`, which may be followed by more. It expects the written
// form without white space, since a space after a number would be counted as part of it.
std::size_t written_value_length(std::string_view text) {
    if (text.empty()) return 0;
    if (text[0] == '"') return written_string_length(text);
    // A number or literal has no end mark of its own and runs to the next separator or closing
    // bracket, or to the end of the text.
    if (text[0] != '{' && text[0] != '[') {
        std::size_t p = 0;
        while (p < text.size() && text[p] != ',' && text[p] != '}' && text[p] != ']') ++p;
        return p;
    }
    std::size_t depth = 0;
    std::size_t p = 0;
    while (p < text.size()) {
        const char c = text[p];
        if (c == '"') {
            // Strings are jumped over whole so that brackets inside them do not disturb the depth.
            p += written_string_length(text.substr(p));
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        // Both bracket kinds share one counter, which suffices for well-formed text. In
        // {"a":[1]},2 the depth goes 1, 2, 1, 0 and the closing brace at 8 gives a length of 9.
        if ((c == '}' || c == ']') && --depth == 0) return p + 1;
        ++p;
    }
    return p;
}

}  // namespace detail

// `value_text` must be exactly one value, closing quote last. `content` points into the same
// memory, so it is valid only as long as that is. For a value that is not a string both outputs
// stay untouched.
bool written_string_view(std::string_view value_text, std::string_view& content, bool& plain) {
    if (value_text.empty() || value_text[0] != '"') return false;
    content = value_text.substr(1, value_text.size() - 2);
    plain = content.find('\\') == std::string_view::npos;
    return true;
}

// A content without backslashes is copied in one go; otherwise the escapes are resolved one at a
// time. Each must be complete: a letter behind the backslash, and four hex digits behind a u.
std::optional<std::string> written_string(std::string_view value_text) {
    std::string_view content;
    bool plain = false;
    if (!written_string_view(value_text, content, plain)) return std::nullopt;
    if (plain) return std::string(content);
    // The writer's escapes: the short ones and \u00XX for other control characters.
    std::string out;
    // Unescaping the written form never lengthens it, so this one reservation is enough.
    out.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\\') {
            out.push_back(content[i]);
            continue;
        }
        const char e = content[++i];
        if (const auto escaped = json_short_escape(e)) {
            out.push_back(*escaped);
            continue;
        }
        if (e == 'u') {
            std::uint32_t unit = 0;
            for (int k = 1; k <= 4; ++k) {
                unit = unit * 16 + static_cast<std::uint32_t>(hex_value(content[i + k]));
            }
            i += 4;
            append_utf8(out, unit);
        }
    }
    return out;
}

// Copies stretches that need no escape in one append, with `plain_from` marking where the pending
// stretch begins. For a"b it appends a at the quote, then the escape, and b at the end.
void append_written_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // As an unsigned value, a byte of a multi-byte character is above 0x20 and passes through
        // unescaped.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.substr(plain_from, i - plain_from));
        plain_from = i + 1;
        out.push_back('\\');
        switch (c) {
            case '"':
            case '\\':
                out.push_back(static_cast<char>(c));
                break;
            case '\b':
                out.push_back('b');
                break;
            case '\t':
                out.push_back('t');
                break;
            case '\n':
                out.push_back('n');
                break;
            case '\f':
                out.push_back('f');
                break;
            case '\r':
                out.push_back('r');
                break;
            default:
                // Just values below 0x20 arrive here, so the first two digits are 00; 0x1F gives 1
                // and f. The lower-case digits have to match what `escape` accepts as written
                // form.
                out.append("u00");
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
        }
    }
    // Adds what follows the last escape, or nothing if the text ended with one.
    out.append(text.substr(plain_from));
    out.push_back('"');
}

}  // namespace korvane
