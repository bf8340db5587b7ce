/*
 * Wires up and starts the window program. The allocator comes first, because its settings only
 * reach threads that have not allocated yet and the context is built on a new thread.
 */
#include "lib/run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app_config.h"
#include "korvane/fw/asset_table.h"
#include "korvane/fw/builder.h"
#include "lib/app_builder.h"

namespace korvane {

void run() {
    set_up_allocator();
    fw::Builder builder;
    configure_builder(builder);
    fw::GeneratedContext context = fw::build_context_on_thread(
        [] { return config::generated_context(korvane_page_assets()); });
    // Comes back only on failure; closing the window ends the process with code 0 inside this
    // call.
    const fw::Error error = builder.run(std::move(context));
    std::fprintf(stderr, "korvane: running the application failed: %s\n", error.text().c_str());
    std::fflush(stderr);
    std::exit(101);
}

}  // namespace korvane
