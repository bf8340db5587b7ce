// One pass over the compact JSON text of a list, as the host writes the vault: where each
// element lies, how deep it nests, and whether its text is already exactly what the JSON
// writer would write for it (so it can be passed on, searched and spliced without being
// parsed into a value). Also a reader of the top-level members of such a written object.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One element of a scanned array.
struct JsonElementSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
    // Container nesting of the element: 0 for a scalar, 1 for a container of scalars, ...
    std::size_t nesting = 0;
    bool is_object = false;
    // The text is the writer's own form of its value: no white space, object keys unique and
    // in byte order, strings escaped only where the writer escapes, integers in range and
    // without a sign on zero, no fraction or exponent.
    bool written_form = false;
};

struct JsonArrayScan {
    std::vector<JsonElementSpan> elements;
    // The whole text is "[" + the elements joined by "," + "]", without any white space.
    bool compact = false;
};

// Scans `text` as one JSON array whose containers nest at most `max_nesting` deep (the array
// itself counting 1). Returns nullopt when the text is not an array, nests deeper, or holds
// anything the scan does not accept for certain (invalid UTF-8, control characters, a lone
// surrogate escape, a malformed literal, number or structure): the strict reader must then
// decide. Whatever it returns, the strict reader accepts too, with the same elements.
std::optional<JsonArrayScan> scan_json_array(std::string_view text, std::size_t max_nesting);

// Calls `visit(key, value_text)` for each top-level member of `object_text`, an object in the
// writer's form (see JsonElementSpan::written_form), in order, until it returns false.
// `key` is the key's text between its quotes (keys the writer never escapes are read as they
// are); `value_text` is the member's value as written.
template <class Visit>
void for_each_member(std::string_view object_text, Visit&& visit);

// The text of `value_text` when it is a JSON string in the writer's form, unescaped;
// nullopt for any other value.
std::optional<std::string> written_string(std::string_view value_text);

// Whether `value_text` is a JSON string; when it holds no escape, its content without the
// quotes goes to `content` (a view into `value_text`) and true is returned with `plain` set.
bool written_string_view(std::string_view value_text, std::string_view& content, bool& plain);

// Appends `text`, which must be valid UTF-8, as a JSON string in the writer's form: only `"`,
// `\` and U+0000-001F escaped (\b, \t, \n, \f, \r, else \u00xx in lower case).
void append_written_string(std::string& out, std::string_view text);

namespace detail {
// The length of the written value at the start of `text`.
std::size_t written_value_length(std::string_view text);
// The length of the written string at the start of `text` (quotes included).
std::size_t written_string_length(std::string_view text);
}  // namespace detail

template <class Visit>
void for_each_member(std::string_view object_text, Visit&& visit) {
    std::size_t p = 1;  // past "{"
    if (object_text.size() < 2 || object_text[p] == '}') return;
    for (;;) {
        const std::size_t key_length = detail::written_string_length(object_text.substr(p));
        const std::string_view key = object_text.substr(p + 1, key_length - 2);
        p += key_length + 1;  // the key and ":"
        const std::size_t value_length = detail::written_value_length(object_text.substr(p));
        if (!visit(key, object_text.substr(p, value_length))) return;
        p += value_length;
        if (p >= object_text.size() || object_text[p] != ',') return;
        ++p;
    }
}

}  // namespace korvane
