// What every window of the program is made of.
#pragma once

#include <memory>

#include "korvane/fw/builder.h"
#include "lib/dispatcher.h"
#include "lib/setup.h"
#include "model/app_state.h"

namespace korvane {

// Registers the five plug-ins in their order (OS facts, file access, dialogs, shell opening,
// window state), the one AppState, the set-up hook and the command dispatcher. The program and
// the test programs that open the real window all start from it.
inline fw::Builder& configure_builder(fw::Builder& builder) {
    return builder.plugin(fw::Plugin::kOs)
        .plugin(fw::Plugin::kFs)
        .plugin(fw::Plugin::kDialog)
        .plugin(fw::Plugin::kShell)
        .plugin(fw::Plugin::kWindowState)
        .manage(std::make_shared<AppState>())
        .setup(setup_hook)
        .invoke_handler(command_dispatcher);
}

}  // namespace korvane
