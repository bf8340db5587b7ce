// Errors as values: a Result holds either a value or an Error carrying the final error text
// the page receives. Standard library and nlohmann-json only, so every layer may include it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvane::fw {

// The final text of a failure: a stable key with an optional ": " detail, or a fixed phrase.
class Error {
  public:
    explicit Error(std::string text) : text_(std::move(text)) {}

    const std::string& text() const& { return text_; }
    std::string&& text() && { return std::move(text_); }

    bool operator==(const Error&) const = default;

  private:
    std::string text_;
};

// A value of type T or an Error. Converts implicitly from both, so a function returning
// Result<T> may `return value;` or `return Error("...");`.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Precondition: ok().
    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Precondition: !ok().
    const Error& error() const& { return std::get<1>(data_); }
    Error&& error() && { return std::get<1>(std::move(data_)); }

  private:
    std::variant<T, Error> data_;
};

// An effect that succeeded (default) or failed with an Error.
template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }

    // Precondition: !ok().
    const Error& error() const& { return *error_; }
    Error&& error() && { return std::move(*error_); }

  private:
    std::optional<Error> error_;
};

// The kind of a JSON value as reading errors name it: "null", "boolean", "integer",
// "floating point", "string", "sequence" or "map".
inline const char* json_kind_name(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer";
        case nlohmann::json::value_t::number_float:
            return "floating point";
        case nlohmann::json::value_t::string:
            return "string";
        case nlohmann::json::value_t::array:
            return "sequence";
        case nlohmann::json::value_t::object:
            return "map";
        default:
            return "binary";
    }
}

// A JSON value already written as compact text exactly as the writer would write it (for a
// free value: object keys in byte order, only `"`, `\` and U+0000-001F escaped, valid UTF-8).
// A reply that is stored text, such as the vault's entry list, goes out without being parsed
// and written again. The text is written into the buffer of the reply envelope itself, behind
// its opening, so a reply of many megabytes is not copied once more to be wrapped.
class JsonText {
  public:
    JsonText() : buffer_(kOkOpen) {}

    std::string_view text() const { return std::string_view(buffer_).substr(kOkOpen.size()); }
    // Where the text is written. Only appending is allowed: what stands in front of text()
    // belongs to the envelope.
    std::string& out() { return buffer_; }
    // Makes room for a text of `size` bytes and the envelope's closing, so that neither
    // writing it nor taking the envelope moves the buffer.
    void reserve(std::size_t size) { buffer_.reserve(kOkOpen.size() + size + 1); }
    // The whole envelope {"ok":true,"value":TEXT}; this object is left empty.
    std::string take_envelope() && {
        buffer_.push_back('}');
        return std::move(buffer_);
    }

    // The opening of the envelope of a value.
    static constexpr std::string_view kOkOpen = "{\"ok\":true,\"value\":";

  private:
    std::string buffer_;
};

// What a command body answers: a JSON value (null for "nothing") or an error text. A free
// value (nlohmann::json) writes its object keys in byte order; a declared record
// (nlohmann::ordered_json) keeps its members in the order they were added; a JsonText goes
// out as it is. Each kind is moved in as it is, never converted.
class [[nodiscard]] Reply {
  public:
    Reply(nlohmann::json value) : data_(std::in_place_index<0>, std::move(value)) {}
    Reply(nlohmann::ordered_json value) : data_(std::in_place_index<1>, std::move(value)) {}
    // Anything else a free JSON value is made of: null, a boolean, a number, a text.
    template <class V>
    requires(!std::is_same_v<std::remove_cvref_t<V>, nlohmann::json> &&
             !std::is_same_v<std::remove_cvref_t<V>, nlohmann::ordered_json> &&
             !std::is_same_v<std::remove_cvref_t<V>, Error> &&
             !std::is_same_v<std::remove_cvref_t<V>, Reply> &&
             std::is_constructible_v<nlohmann::json, V&&>) Reply(V&& value)
        : Reply(nlohmann::json(std::forward<V>(value))) {}
    Reply(JsonText value) : data_(std::in_place_index<3>, std::move(value)) {}
    Reply(Error error) : data_(std::in_place_index<2>, std::move(error)) {}
    // The value or the error of a result.
    Reply(Result<nlohmann::json> result)
        : Reply(result ? Reply(std::move(result).value()) : Reply(std::move(result).error())) {}
    Reply(Result<nlohmann::ordered_json> result)
        : Reply(result ? Reply(std::move(result).value()) : Reply(std::move(result).error())) {}
    Reply(Result<JsonText> result)
        : Reply(result ? Reply(std::move(result).value()) : Reply(std::move(result).error())) {}

    bool ok() const { return data_.index() != 2; }
    explicit operator bool() const { return ok(); }

    // Precondition: !ok().
    const Error& error() const& { return std::get<2>(data_); }
    Error&& error() && { return std::get<2>(std::move(data_)); }

    // The held text when the value is a JsonText, else nullptr.
    const JsonText* json_text() const { return std::get_if<3>(&data_); }
    JsonText* json_text() { return std::get_if<3>(&data_); }

    // Precondition: ok(). Calls `f` with the held nlohmann::json or nlohmann::ordered_json;
    // a JsonText is parsed into a nlohmann::json first.
    template <class F>
    decltype(auto) visit_value(F&& f) const {
        if (data_.index() == 1) return std::forward<F>(f)(std::get<1>(data_));
        if (data_.index() == 3) {
            return std::forward<F>(f)(nlohmann::json::parse(std::get<3>(data_).text()));
        }
        return std::forward<F>(f)(std::get<0>(data_));
    }

    // Precondition: ok(). The value as a free JSON value (object keys sorted).
    nlohmann::json value() const {
        return visit_value([](const auto& v) { return nlohmann::json(v); });
    }

  private:
    std::variant<nlohmann::json, nlohmann::ordered_json, Error, JsonText> data_;
};

}  // namespace korvane::fw
