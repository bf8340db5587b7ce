// Errors as values: a Result holds either a value or an Error carrying the final error text
// the page receives. Standard library and nlohmann-json only, so every layer may include it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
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

// What a command body answers: a JSON value (null for "nothing") or an error text.
using Reply = Result<nlohmann::json>;

}  // namespace korvane::fw
