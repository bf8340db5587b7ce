// Generated vaults for the benchmarks: entries of about 400 bytes of compact JSON each, with
// distinct ids, websites and user names, saved in a core over a temporary data folder.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "korvane/fw/app.h"
#include "korvane/fw/worker_pool.h"
#include "lib/setup.h"
#include "model/app_state.h"
#include "service/password.h"

namespace korvane::bench {

inline nlohmann::json make_entries(std::int64_t count) {
    nlohmann::json entries = nlohmann::json::array();
    for (std::int64_t i = 0; i < count; ++i) {
        entries.push_back({{"id", "6f1c2a4e-8d3b-4c5a-9e7f-" + std::to_string(100000000000 + i)},
                           {"website", "https://login.example" + std::to_string(i) + ".com"},
                           {"username", "user" + std::to_string(i) + "@example.com"},
                           {"password", "Q7!vR2#kLp9@zX4m"},
                           {"notes", std::string(65, 'n')},
                           {"type", "password"},
                           {"dataType", "password"},
                           {"groupId", nullptr},
                           {"usageCount", i % 17},
                           {"createdAt", "2026-12-14T15:30:05.123456700+00:00"},
                           {"updatedAt", "2026-12-14T15:30:05.123456700+00:00"}});
    }
    return entries;
}

inline constexpr const char* kVaultPassword = "master password";

// An unlocked core whose vault holds `count` generated entries under kVaultPassword; the data
// folder goes with it. `workers` other than 0 gives the core a pool of that many threads.
struct Vault {
    explicit Vault(std::int64_t count, std::size_t workers = 0) {
        char pattern[] = "/tmp/korvane-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        auto paths =
            std::make_shared<fw::FixedPathResolver>(root / "data", root / "config", root / "cache");
        auto context = make_app_context(paths, nullptr);
        if (workers != 0) context->pool = std::make_shared<fw::WorkerPool>(workers);
        app = fw::AppHandle(context);
        state = app.state<AppState>();
        state->is_authenticated.set(true);
        entries = make_entries(count);
        if (!save_password_entries(app, *state, entries, kVaultPassword)) std::abort();
    }
    ~Vault() { std::filesystem::remove_all(root); }
    Vault(const Vault&) = delete;
    Vault& operator=(const Vault&) = delete;

    std::filesystem::path root;
    fw::AppHandle app;
    std::shared_ptr<AppState> state;
    nlohmann::json entries;
};

}  // namespace korvane::bench
