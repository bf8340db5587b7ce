/*
 * Parses one IPC message, an object with a "cmd" string and an optional "args" object, and says in
 * the error which part is wrong. Size is checked before parsing. Excess nesting is judged last,
 * when the command name is known and can be quoted.
 */
#include "korvane/fw/ipc.h"

#include "korvane/fw/strict_json.h"

namespace korvane::fw {
namespace {

Error invalid_message(std::string_view reason) {
    return Error("invalid IPC message: " + std::string(reason));
}

// The message object and the argument object are two levels above each argument value,
// which itself may nest kMaxJsonNesting levels.
constexpr std::size_t kMessageNesting = kMaxJsonNesting + 2;

}  // namespace

std::string ipc_not_a_string_text() { return "invalid IPC message: expected a string"; }

Result<IpcMessage> parse_ipc_message(std::string_view text) {
    if (text.size() > kMaxIpcMessageBytes) return invalid_message("message too large");
    JsonReadOptions options;
    options.max_nesting = kMessageNesting;
    // Values nested too deeply are listed in read.too_deep instead of failing the parse, which
    // lets the loop at the end blame a particular argument.
    options.skip_too_deep = true;
    auto read = read_json(text, options);
    if (!read.value) return invalid_message(read.error.with_position());
    nlohmann::json& root = *read.value;
    if (!root.is_object()) {
        return invalid_message(std::string("invalid type: ") + json_kind_name(root) +
                               ", expected a map");
    }
    auto cmd = root.find("cmd");
    if (cmd == root.end()) return invalid_message("missing field `cmd`");
    if (!cmd->is_string()) {
        return invalid_message(std::string("`cmd`: invalid type: ") + json_kind_name(*cmd) +
                               ", expected a string");
    }
    // Absent args mean an empty object, but an explicit null is a type error.
    IpcMessage message{cmd->get<std::string>(), nlohmann::json::object()};
    if (auto args = root.find("args"); args != root.end()) {
        if (!args->is_object()) {
            return invalid_message(std::string("`args`: invalid type: ") + json_kind_name(*args) +
                                   ", expected a map");
        }
        message.args = std::move(*args);
    }
    for (const auto& path : read.too_deep) {
        // A path starting with "args", "filter" blames the argument filter; a shorter path or one
        // elsewhere gets the general text. The first entry already ends the call.
        if (path.size() >= 2 && path[0] == "args") {
            return Error("invalid args `" + path[1] + "` for command `" + message.cmd +
                         "`: recursion limit exceeded");
        }
        return invalid_message("recursion limit exceeded");
    }
    return message;
}

}  // namespace korvane::fw
