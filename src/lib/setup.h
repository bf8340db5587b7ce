// Start-up wiring shared by the window program and the test bridge: the application context
// and the set-up hook.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "korvane/fw/app.h"

namespace korvane {

// Sets glibc's allocator up for commands that each hold a few buffers of a vault's size:
// - every thread allocates from one malloc arena, so memory that one worker freed serves the
//   next command on any other worker and goes back to the system with the workers' hand-back
//   (glibc gives a thread's own arena back only in part);
// - every block of 1 MiB or more is mapped on its own and unmapped when freed. glibc would
//   otherwise raise that threshold to the size of each large block freed, up to 32 MiB, and
//   serve the next ones from the heap, where they stay resident and scatter.
// Takes effect for threads that have not allocated yet: call it before the first thread
// starts. Idempotent.
void set_up_allocator();

// A context with `paths`, key-file data protection over the same paths, a worker pool and
// one fresh AppState (defaults: no hash, no device id, default settings, locked) registered
// as managed state. `locale` fills the OS-facts seam (may be empty). Calls
// set_up_allocator() before its workers start.
std::shared_ptr<fw::AppContext> make_app_context(std::shared_ptr<const fw::PathResolver> paths,
                                                 std::function<std::string()> locale);

// Runs the state load on the managed AppState to its end on the calling thread; on failure
// writes "初始化应用状态失败: {}" and a line break to standard error and goes on.
void setup_hook(const fw::AppHandle& app);

}  // namespace korvane
