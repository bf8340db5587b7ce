// Start-up wiring shared by the window program and the test bridge: the application context
// and the set-up hook.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "korvane/fw/app.h"

namespace korvane {

// Makes every thread of the process allocate from one malloc arena, so memory that one worker
// freed serves the next command on any other worker and goes back to the system with the
// workers' hand-back (glibc gives a thread's own arena back only in part). Takes effect for
// threads that have not allocated yet: call it before the first thread starts. Idempotent.
void limit_malloc_arenas();

// A context with `paths`, key-file data protection over the same paths, a worker pool and
// one fresh AppState (defaults: no hash, no device id, default settings, locked) registered
// as managed state. `locale` fills the OS-facts seam (may be empty). Calls
// limit_malloc_arenas() before its workers start.
std::shared_ptr<fw::AppContext> make_app_context(std::shared_ptr<const fw::PathResolver> paths,
                                                 std::function<std::string()> locale);

// Runs the state load on the managed AppState to its end on the calling thread; on failure
// writes "初始化应用状态失败: {}" and a line break to standard error and goes on.
void setup_hook(const fw::AppHandle& app);

}  // namespace korvane
