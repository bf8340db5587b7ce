#include "lib/setup.h"

#include <malloc.h>

#include <cstdio>

#include "korvane/fw/data_protection.h"
#include "korvane/fw/worker_pool.h"
#include "model/app_state.h"
#include "service/app_state.h"
#include "service/import_export/spaces.h"

namespace korvane {

namespace {

constexpr int kOwnMappingBytes = 1 << 20;

}  // namespace

void set_up_allocator() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    // What glibc's own rule would pair with that threshold: the top of the heap goes back once
    // twice as much is free there, so blocks just below the threshold do not map and unmap
    // heap pages on every command.
    mallopt(M_TRIM_THRESHOLD, 2 * kOwnMappingBytes);
}

std::shared_ptr<fw::AppContext> make_app_context(std::shared_ptr<const fw::PathResolver> paths,
                                                 std::function<std::string()> locale) {
    set_up_allocator();
    auto context = std::make_shared<fw::AppContext>();
    context->data_protection = std::make_shared<fw::KeyFileDataProtection>(paths);
    context->paths = std::move(paths);
    context->pool = std::make_shared<fw::WorkerPool>();
    context->locale = std::move(locale);
    context->states.manage(std::make_shared<AppState>());
    return context;
}

void setup_hook(const fw::AppHandle& app) {
    auto state = app.state<AppState>();
    if (!state) {
        std::fprintf(stderr, "初始化应用状态失败: application state is not managed\n");
        return;
    }
    // An exchange of vault files that a previous process left half done is settled before
    // anything reads them.
    if (auto recovered = recover_data_folder(app, *state); !recovered) {
        std::fprintf(stderr, "data_folder_recovery_failed: %s\n", recovered.error().text().c_str());
    }
    if (auto loaded = initialize_app_state(app, *state); !loaded) {
        std::fprintf(stderr, "初始化应用状态失败: %s\n", loaded.error().text().c_str());
    }
}

}  // namespace korvane
