// Start-up of the window program.
#pragma once

namespace korvane {

// Registers the five plug-ins (OS facts, file access, dialogs, shell opening, window state),
// the one AppState, the set-up hook and the command dispatcher; builds the generated context
// on an 8 MiB thread; then runs the window until it is closed. Never returns: the process
// ends with code 0 when the window closes, or 101 after a fatal start-up line on standard
// error ("korvane: running the application failed: {}" when, for example, no display can
// be opened). Call once, on the main thread.
[[noreturn]] void run();

}  // namespace korvane
