#include "lib/run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app_config.h"
#include "korvane/fw/asset_table.h"
#include "korvane/fw/builder.h"
#include "lib/dispatcher.h"
#include "lib/setup.h"
#include "model/app_state.h"

namespace korvane {

void run() {
    limit_malloc_arenas();
    fw::Builder builder;
    builder.plugin(fw::Plugin::kOs)
        .plugin(fw::Plugin::kFs)
        .plugin(fw::Plugin::kDialog)
        .plugin(fw::Plugin::kShell)
        .plugin(fw::Plugin::kWindowState)
        .manage(std::make_shared<AppState>())
        .setup(setup_hook)
        .invoke_handler(command_dispatcher);
    fw::GeneratedContext context = fw::build_context_on_thread(
        [] { return config::generated_context(korvane_page_assets()); });
    const fw::Error error = builder.run(std::move(context));
    std::fprintf(stderr, "korvane: running the application failed: %s\n", error.text().c_str());
    std::fflush(stderr);
    std::exit(101);
}

}  // namespace korvane
