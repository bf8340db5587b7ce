/*
 * Parses JSON strictly, refusing a byte order mark and trailing text, with a nesting limit that
 * either fails the parse or puts null in place of the part that is too deep. read_json feeds the
 * library's parser events to DomBuilder, which builds the tree and remembers why it stopped. On
 * failure those flags choose the message, and at_offset turns a byte offset into a line and
 * column. The two parse functions reduce this to a Result, while json_nesting measures a value
 * that is already built.
 */
#include "korvane/fw/strict_json.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korvane::fw {
namespace {

using nlohmann::json;

// Builds the document from parser events. Depth is tracked here, without recursion; in skip
// mode a too-deep subtree is only counted, never built.
class DomBuilder {
  public:
    explicit DomBuilder(const JsonReadOptions& options) : options_(options) {}

    // For each of these handlers, true lets the parser go on and false ends the parse.
    bool null() { return put(json(nullptr)); }
    bool boolean(bool v) { return put(json(v)); }
    bool number_integer(json::number_integer_t v) { return put(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return put(json(v)); }
    bool number_float(json::number_float_t v, const std::string&) { return put(json(v)); }
    bool string(std::string& v) { return put(json(std::move(v))); }
    // JSON text has no binary values; the handler is there because the parser's event interface
    // requires it.
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& k) {
        // A skipped container has no slot in keys_, so its keys would land in the slot of the kept
        // parent, or in an empty list when the root itself is skipped.
        if (skip_depth_ == 0) keys_.back() = std::move(k);
        return true;
    }
    // Called for errors the parser finds itself. A stop requested by open() does not come through
    // here, which is why too_deep_ is kept apart.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) {
        error_position_ = position;
        error_what_ = e.what();
        return false;
    }

    bool too_deep() const { return too_deep_; }
    bool complete() const { return complete_; }
    std::size_t error_position() const { return error_position_; }
    const std::string& error_what() const { return error_what_; }
    // Moves the tree out, so it is meant to be called once, after a parse that succeeded.
    json take_root() { return std::move(root_); }
    std::vector<JsonKeyPath> take_too_deep() { return std::move(skipped_); }

  private:
    bool put(json&& value) {
        if (skip_depth_ > 0) return true;
        place(std::move(value));
        // With no container open, the value just placed is the whole document.
        if (stack_.empty()) complete_ = true;
        return true;
    }

    // Stores the value in the innermost open container, or as the root, and returns where it now
    // lives. That pointer stays good while the container is open: growing an array can move its
    // elements, but the parent gets no new member until this one is closed.
    json* place(json&& value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *stack_.back();
        if (parent.is_object()) {
            // A repeated key finds the slot already there, so the last value wins: {"a":1,"a":2}
            // gives 2.
            json& slot = parent[keys_.back()];
            slot = std::move(value);
            return &slot;
        }
        parent.push_back(std::move(value));
        return &parent.back();
    }

    // With max_nesting 2, the third bracket of [[[1]]] makes 3 > 2. The parse then stops, or in
    // skip mode the document becomes [[null]] and the path of the replaced part is recorded.
    bool open(json&& container) {
        if (skip_depth_ > 0) {
            // Containers inside the skipped one are only counted, so that close() can tell which
            // bracket ends it.
            ++skip_depth_;
            return true;
        }
        if (stack_.size() + 1 > options_.max_nesting) {
            if (!options_.skip_too_deep) {
                too_deep_ = true;
                return false;
            }
            // keys_ has one entry for each open container, so at this moment it is the path of the
            // container being skipped.
            skipped_.push_back(keys_);
            place(json(nullptr));
            skip_depth_ = 1;
            return true;
        }
        stack_.push_back(place(std::move(container)));
        keys_.emplace_back();
        return true;
    }

    bool close() {
        if (skip_depth_ > 0) {
            // Zero is reached at the bracket that ends the skipped container. If nothing else is
            // open, that container was the root, so the document is complete.
            if (--skip_depth_ == 0 && stack_.empty()) complete_ = true;
            return true;
        }
        stack_.pop_back();
        keys_.pop_back();
        if (stack_.empty()) complete_ = true;
        return true;
    }

    // Held by reference, so the options must outlive the builder.
    const JsonReadOptions& options_;
    json root_;
    // The open containers from the outside in, as pointers into root_. It grows and shrinks
    // together with keys_.
    std::vector<json*> stack_;
    JsonKeyPath keys_;  // per open container: the key its next member goes under ("" in arrays)
    // How many brackets deep the parser is inside a skipped container; 0 while building.
    std::size_t skip_depth_ = 0;
    std::vector<JsonKeyPath> skipped_;
    bool too_deep_ = false;
    // Set once the root value is finished. An error after that point is about trailing text, not
    // about the document.
    bool complete_ = false;
    std::size_t error_position_ = 0;
    std::string error_what_;
};

// The library reports where reading stopped as a count of bytes read; lines and columns
// are counted here so that they do not depend on its wording.
JsonParseError at_offset(std::string message, std::string_view text, std::size_t offset) {
    // The count can run past the text when reading stopped at the end of input.
    if (offset > text.size()) offset = text.size();
    JsonParseError error{std::move(message), 1, 0};
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++error.line;
            line_start = i + 1;
        }
    }
    error.column = offset - line_start;
    return error;
}

// Offset just past the container bracket that exceeds `max_nesting`, in text that is valid
// JSON up to that point.
std::size_t too_deep_offset(std::string_view text, std::size_t max_nesting) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Brackets inside strings do not nest, and a backslash hides the next character, so an
        // escaped quote does not end the string.
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, "[[[" returns 3, so the column points at the third bracket.
            if (++depth > max_nesting) return i + 1;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

// The library's message without its prefix and position, and without the "last read" token,
// which would quote the input.
std::string clean_message(std::string what) {
    // The library's text quotes the number itself, so the whole message is replaced.
    if (what.find("number overflow parsing") != std::string::npos) return "number out of range";
    static constexpr std::array<std::string_view, 16> kTokenNames = {"<uninitialized>",
                                                                     "true literal",
                                                                     "false literal",
                                                                     "null literal",
                                                                     "string literal",
                                                                     "number literal",
                                                                     "'['",
                                                                     "'{'",
                                                                     "']'",
                                                                     "'}'",
                                                                     "':'",
                                                                     "','",
                                                                     "<parse error>",
                                                                     "end of input",
                                                                     "'[', '{', or a literal",
                                                                     "unknown token"};
    // The first ": " comes after the exception id and the position, so cutting through it removes
    // both.
    if (const auto colon = what.find(": ");
        what.starts_with("[json.exception.") && colon != std::string::npos) {
        what.erase(0, colon + 2);
    }
    // The expected part comes after the quoted token, so it is set aside before the cut and put
    // back at the end: "x; last read: 'a'; expected ']'" becomes "x; expected ']'".
    std::string expected;
    for (auto name : kTokenNames) {
        const std::string suffix = "; expected " + std::string(name);
        if (what.ends_with(suffix)) {
            expected = suffix;
            what.erase(what.size() - suffix.size());
            break;
        }
    }
    if (const auto last = what.find("; last read: "); last != std::string::npos) what.erase(last);
    return what + expected;
}

}  // namespace

std::string JsonParseError::with_position() const {
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

JsonReadResult read_json(std::string_view text, const JsonReadOptions& options) {
    JsonReadResult result;
    // The library silently skips a leading byte order mark, so it has to be caught before the
    // parse.
    if (text.starts_with("\xEF\xBB\xBF")) {
        result.error = JsonParseError{"unexpected byte order mark", 1, 1};
        return result;
    }
    DomBuilder builder(options);
    // The final true makes the parser refuse anything but whitespace after the value.
    const bool ok =
        json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
    if (ok) {
        result.value = builder.take_root();
        result.too_deep = builder.take_too_deep();
        return result;
    }
    // Depth is tested first because that stop records no parser error. Its position is found by
    // scanning the text again, as the start events carry none.
    if (builder.too_deep()) {
        result.error =
            at_offset("recursion limit exceeded", text, too_deep_offset(text, options.max_nesting));
    } else if (builder.complete()) {
        result.error = at_offset("trailing characters", text, builder.error_position());
    } else {
        result.error =
            at_offset(clean_message(builder.error_what()), text, builder.error_position());
    }
    return result;
}

// Uses a list of its own instead of recursion, so a deep value cannot exhaust the call stack. A
// scalar gives 0, [] gives 1 and [1,[2]] gives 2.
std::size_t json_nesting(const nlohmann::json& value) {
    if (!value.is_structured()) return 0;
    // Containers still to look into, with their own nesting; scalars are never pushed.
    std::vector<std::pair<const json*, std::size_t>> pending{{&value, 1}};
    std::size_t deepest = 0;
    while (!pending.empty()) {
        const auto [container, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const json& child : *container) {
            if (child.is_structured()) pending.emplace_back(&child, depth + 1);
        }
    }
    return deepest;
}

// Gives the message alone on failure; the variant below adds the line and column.
Result<nlohmann::json> parse_strict_json(std::string_view text) {
    auto read = read_json(text);
    if (!read.value) return Error(std::move(read.error.message));
    return std::move(*read.value);
}

Result<nlohmann::json> parse_strict_json_with_position(std::string_view text) {
    auto read = read_json(text);
    if (!read.value) return Error(read.error.with_position());
    return std::move(*read.value);
}

}  // namespace korvane::fw
