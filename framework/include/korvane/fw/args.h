// Readers of command arguments: each takes one key of the call's argument object and
// checks its JSON kind. Every failure reads
//   "invalid args `{key}` for command `{command}`: {reason}"
// where the reason is "command {command} missing required key {key}" for a missing key, or
// names kinds, never values: "invalid type: {found}, expected {expected}" or
// "invalid value: negative integer, expected u64". {found} is a json_kind_name().
//
// Readers move the value out of `args`; read each key once. Extra keys are ignored.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "korvane/fw/result.h"

namespace korvane::fw {

// "invalid args `{key}` for command `{command}`: {reason}".
Error invalid_args(std::string_view command, std::string_view key, std::string_view reason);
// "invalid type: {kind of found}, expected {expected}".
std::string invalid_type_reason(const nlohmann::json& found, std::string_view expected);

// A string. Missing or null fails.
Result<std::string> arg_text(nlohmann::json& args, std::string_view command, std::string_view key);
// Any value; null is accepted as null. Missing fails.
Result<nlohmann::json> arg_any(nlohmann::json& args, std::string_view command,
                               std::string_view key);
// true or false. Missing or null fails.
Result<bool> arg_bool(nlohmann::json& args, std::string_view command, std::string_view key);
// A JSON integer from 0 to 2^64-1; a fraction (12.5, 16.0, 1e3) or a negative number fails.
Result<std::uint64_t> arg_u64(nlohmann::json& args, std::string_view command, std::string_view key);
// An array whose elements are all strings. Missing or null fails.
Result<std::vector<std::string>> arg_text_list(nlohmann::json& args, std::string_view command,
                                               std::string_view key);
// An array of any values, returned as a JSON array. Missing or null fails.
Result<nlohmann::json> arg_json_list(nlohmann::json& args, std::string_view command,
                                     std::string_view key);
// A string, or nullopt when the key is missing or null.
Result<std::optional<std::string>> arg_opt_text(nlohmann::json& args, std::string_view command,
                                                std::string_view key);
// true or false, or nullopt when the key is missing or null.
Result<std::optional<bool>> arg_opt_bool(nlohmann::json& args, std::string_view command,
                                         std::string_view key);
// An array of strings, or nullopt when the key is missing or null.
Result<std::optional<std::vector<std::string>>> arg_opt_text_list(nlohmann::json& args,
                                                                  std::string_view command,
                                                                  std::string_view key);

namespace detail {
// Moves the value of `key` out of `args`; nullopt when args is not an object or lacks it.
std::optional<nlohmann::json> take_arg(nlohmann::json& args, std::string_view key);
}  // namespace detail

// A record read by T's own reader, which T declares as
//   static Result<T> from_arg(nlohmann::json&& value);
// failing with a bare reason (kinds, never content). Missing or null fails.
template <class T>
Result<T> arg_record(nlohmann::json& args, std::string_view command, std::string_view key) {
    auto value = detail::take_arg(args, key);
    if (!value) {
        return invalid_args(
            command, key,
            "command " + std::string(command) + " missing required key " + std::string(key));
    }
    Result<T> record = T::from_arg(std::move(*value));
    if (!record) return invalid_args(command, key, record.error().text());
    return record;
}

}  // namespace korvane::fw
