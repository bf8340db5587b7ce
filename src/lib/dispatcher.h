// The command dispatcher: picks a command by its exact name and runs it on the worker pool.
#pragma once

#include <string_view>
#include <vector>

#include "korvane/fw/call.h"

namespace korvane {

// Takes `call` when its name is exactly one of the 44 commands (6 to 30 bytes, compared
// byte for byte; nothing trimmed or folded): moves it into a task on the application's
// worker pool and returns true at once. The task reads the arguments in the command's order
// (the first failure is the reply), runs the body and sends exactly one reply. Returns false,
// leaving the call alone, for any other name. Called on the main thread. Commands that hold
// the whole vault in memory (its file, its plaintext, a reply or an argument list as large)
// run one at a time, each from its body's start until its reply is handed over.
// Precondition: call.app has a worker pool and a managed AppState.
bool command_dispatcher(fw::Call& call);

// The names of every command, in table order.
std::vector<std::string_view> command_names();

}  // namespace korvane
