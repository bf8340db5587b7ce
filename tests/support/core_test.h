// Test support for the core: a fresh temporary data folder per test (XDG_* and HOME pointed
// into it, LANG fixed), an application handle over it with a test data-protection key folder,
// and a helper that runs a command through the dispatcher as the page would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "korvane/fw/app.h"
#include "model/app_state.h"

namespace korvane::testing {

// Sets environment variables and puts the old values back when destroyed.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();
    void set(const std::string& name, const std::optional<std::string>& value);

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A temporary folder removed with everything in it when destroyed.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Base fixture: each test gets its own data folder <tmp>/data/com.korvane.password-manager
// (not created), config folder and cache folder, a fresh AppState, and the environment
// pointed into the temporary folder.
class CoreTest : public ::testing::Test {
  protected:
    CoreTest();
    ~CoreTest() override;

    // The data folder (may not exist yet).
    std::filesystem::path data_dir() const;
    // The folder of the data-protection key.
    std::filesystem::path config_dir() const;

    AppState& state() { return *state_; }

    // Opens the session, as a successful verification would.
    void unlock() { state_->is_authenticated.set(true); }

    // Runs `cmd` through command_dispatcher with `args` and waits for the reply; the envelope
    // text exactly as the page receives it ("Command {} not found" when not taken).
    std::string call(const std::string& cmd, nlohmann::json args = nlohmann::json::object());
    // call(), parsed.
    nlohmann::json call_json(const std::string& cmd,
                             nlohmann::json args = nlohmann::json::object());

    // Writes or reads a file of the data folder (creating the folder).
    void write_data(const std::string& name, const std::string& bytes);
    std::string read_data(const std::string& name) const;
    bool data_exists(const std::string& name) const;

    TempFolder temp_;
    ScopedEnv env_;
    fw::AppHandle app;

  private:
    std::shared_ptr<AppState> state_;
};

}  // namespace korvane::testing
