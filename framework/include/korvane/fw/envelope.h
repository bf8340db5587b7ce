// The reply envelope the page receives for every call: {"ok":true,"value":…} or
// {"ok":false,"error":"…"}, compact, with "ok" first.
#pragma once

#include <concepts>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "korvane/fw/result.h"

namespace korvane::fw {

// Writes `value` as compact JSON, refusing invalid UTF-8 in strings. Fails with the writer's
// message without the library's "[json.exception.…] " prefix, for example
// "invalid UTF-8 byte at index 0: 0xFF".
Result<std::string> dump_compact(const nlohmann::json& value);
// The same for a declared record, keeping its member order. A template, so that a scalar
// argument still means a free value.
template <std::same_as<nlohmann::ordered_json> Record>
Result<std::string> dump_compact(const Record& value);
template <>
Result<std::string> dump_compact(const nlohmann::ordered_json& value);

// The envelope of a value; when the value cannot be written, the envelope of the writer's
// error text instead.
std::string ok_envelope(const nlohmann::json& value);
template <std::same_as<nlohmann::ordered_json> Record>
std::string ok_envelope(const Record& value);
template <>
std::string ok_envelope(const nlohmann::ordered_json& value);

// The envelope of an error text. Bytes of the text that are not UTF-8 become U+FFFD, so an
// operating-system message can never break the reply.
std::string error_envelope(std::string_view text);

// ok_envelope or error_envelope, by the reply's case; a JsonText value is put in as it is.
std::string envelope(const Reply& reply);
// The same, taking a JsonText's buffer over instead of copying it.
std::string envelope(Reply&& reply);

// The message of a library exception without its "[json.exception.name.id] " prefix.
std::string strip_json_exception_prefix(std::string_view what);

}  // namespace korvane::fw
