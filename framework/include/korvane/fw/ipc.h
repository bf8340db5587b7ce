// Parsing of one bridge message, the JSON text of {"cmd": <string>, "args": <object>}, into
// a command name and its arguments.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "korvane/fw/result.h"

namespace korvane::fw {

// Largest message accepted, in bytes.
inline constexpr std::size_t kMaxIpcMessageBytes = std::size_t{384} * 1024 * 1024;

struct IpcMessage {
    std::string cmd;
    nlohmann::json args;  // always an object
};

// The error text of a message that is not a string at all.
std::string ipc_not_a_string_text();

// Checks size, shape and nesting of `text`. A missing "args" reads as {}; other top-level
// keys are ignored. Each argument value may nest kMaxJsonNesting levels; a deeper one is
// never built. Fails with:
//   "invalid IPC message: message too large"
//   "invalid IPC message: {reason}" (not JSON, not an object, "cmd" not a string, "args"
//       not an object; the reason names kinds, never content)
//   "invalid args `{key}` for command `{cmd}`: recursion limit exceeded"
//   "invalid IPC message: recursion limit exceeded" (too deep where no command is known)
Result<IpcMessage> parse_ipc_message(std::string_view text);

}  // namespace korvane::fw
