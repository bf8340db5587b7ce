/*
 * Takes typed arguments for a command out of a JSON object and turns a missing or mistyped one
 * into an error that names the command and the key. Each reader moves its value out through
 * take_arg and then tests the type, so the args object is used up as it is read. Required readers
 * refuse a missing key, while the arg_opt ones treat a missing key and null alike as an empty
 * optional.
 */
#include "korvane/fw/args.h"

#include "korvane/fw/strict_json.h"

namespace korvane::fw {

using nlohmann::json;

// The key "path" of the command "load" gives: invalid args `path` for command `load`: <reason>.
Error invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
    return Error("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                 "`: " + std::string(reason));
}

std::string invalid_type_reason(const json& found, std::string_view expected) {
    return std::string("invalid type: ") + json_kind_name(found) + ", expected " +
           std::string(expected);
}

namespace detail {
// The value is moved out but its key stays, holding null. Read each key once: on a second read a
// required text argument fails as null, and an optional one looks absent. Arguments that are not
// an object count as having no keys.
std::optional<json> take_arg(json& args, std::string_view key) {
    if (!args.is_object()) return std::nullopt;
    auto it = args.find(key);
    if (it == args.end()) return std::nullopt;
    return std::move(*it);
}
}  // namespace detail

namespace {

Error missing(std::string_view command, std::string_view key) {
    return invalid_args(
        command, key,
        "command " + std::string(command) + " missing required key " + std::string(key));
}

// Stops at the first element that is not a string, so ["a", 1] fails with the kind of the 1 and no
// partial list is returned. An empty array gives an empty list.
Result<std::vector<std::string>> text_list(json&& value, std::string_view command,
                                           std::string_view key) {
    if (!value.is_array())
        return invalid_args(command, key, invalid_type_reason(value, "a sequence"));
    std::vector<std::string> out;
    out.reserve(value.size());
    for (auto& element : value) {
        if (!element.is_string()) {
            return invalid_args(command, key, invalid_type_reason(element, "a string"));
        }
        // get_ref yields a reference to the string inside the element, so the text is moved rather
        // than copied.
        out.push_back(std::move(element.get_ref<std::string&>()));
    }
    return out;
}

}  // namespace

Result<std::string> arg_text(json& args, std::string_view command, std::string_view key) {
    auto value = detail::take_arg(args, key);
    if (!value) return missing(command, key);
    if (!value->is_string())
        return invalid_args(command, key, invalid_type_reason(*value, "a string"));
    return std::move(value->get_ref<std::string&>());
}

// Any kind of value passes, null included; only a missing key is an error.
Result<json> arg_any(json& args, std::string_view command, std::string_view key) {
    auto value = detail::take_arg(args, key);
    if (!value) return missing(command, key);
    return std::move(*value);
}

Result<bool> arg_bool(json& args, std::string_view command, std::string_view key) {
    auto value = detail::take_arg(args, key);
    if (!value) return missing(command, key);
    if (!value->is_boolean())
        return invalid_args(command, key, invalid_type_reason(*value, "a boolean"));
    return value->get<bool>();
}

Result<std::uint64_t> arg_u64(json& args, std::string_view command, std::string_view key) {
    auto value = detail::take_arg(args, key);
    if (!value) return missing(command, key);
    // The unsigned test comes first because is_number_integer is true for unsigned values as well,
    // and those above the int64 maximum would not survive the signed read below.
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer()) {
        const auto v = value->get<std::int64_t>();
        // The cast would turn -1 into 18446744073709551615, so negatives are refused before it.
        if (v < 0)
            return invalid_args(command, key, "invalid value: negative integer, expected u64");
        return static_cast<std::uint64_t>(v);
    }
    // Floating-point numbers end here too, even whole ones such as 3.0.
    return invalid_args(command, key, invalid_type_reason(*value, "u64"));
}

Result<std::vector<std::string>> arg_text_list(json& args, std::string_view command,
                                               std::string_view key) {
    auto value = detail::take_arg(args, key);
    if (!value) return missing(command, key);
    return text_list(std::move(*value), command, key);
}

// Only the outer array is checked; the elements may be of any kind and are left for the caller to
// validate.
Result<json> arg_json_list(json& args, std::string_view command, std::string_view key) {
    auto value = detail::take_arg(args, key);
    if (!value) return missing(command, key);
    if (!value->is_array())
        return invalid_args(command, key, invalid_type_reason(*value, "a sequence"));
    return std::move(*value);
}

Result<std::optional<std::string>> arg_opt_text(json& args, std::string_view command,
                                                std::string_view key) {
    auto value = detail::take_arg(args, key);
    // An empty optional is a success here; a value of the wrong kind is still an error.
    if (!value || value->is_null()) return std::optional<std::string>();
    if (!value->is_string())
        return invalid_args(command, key, invalid_type_reason(*value, "a string"));
    return std::optional<std::string>(std::move(value->get_ref<std::string&>()));
}

Result<std::optional<bool>> arg_opt_bool(json& args, std::string_view command,
                                         std::string_view key) {
    auto value = detail::take_arg(args, key);
    if (!value || value->is_null()) return std::optional<bool>();
    if (!value->is_boolean())
        return invalid_args(command, key, invalid_type_reason(*value, "a boolean"));
    return std::optional<bool>(value->get<bool>());
}

Result<std::optional<std::vector<std::string>>> arg_opt_text_list(json& args,
                                                                  std::string_view command,
                                                                  std::string_view key) {
    auto value = detail::take_arg(args, key);
    // Null must be caught before text_list, which would refuse it as not being a sequence.
    if (!value || value->is_null()) return std::optional<std::vector<std::string>>();
    auto list = text_list(std::move(*value), command, key);
    if (!list) return std::move(list).error();
    return std::optional<std::vector<std::string>>(std::move(*list));
}

}  // namespace korvane::fw
