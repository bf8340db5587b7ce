// The application handle every command receives: the data folder, managed state, the worker
// pool and data protection. Built from one AppContext that the window builder and the test
// bridge each fill.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "korvane/fw/result.h"

namespace korvane::fw {

class WorkerPool;
class DataProtection;

// The program's identifier; it names its folders under the XDG base folders.
inline constexpr const char* kAppIdentifier = "com.korvane.password-manager";

// Managed state, one object per type, registered before the first call and kept for the
// rest of the process. Thread-safe.
class StateRegistry {
  public:
    // Registers `state` under T. Returns false, keeping the first, when T is registered.
    template <class T>
    bool manage(std::shared_ptr<T> state) {
        std::lock_guard lock(mutex_);
        return states_.emplace(std::type_index(typeid(T)), std::move(state)).second;
    }

    // The object registered under T, or nullptr.
    template <class T>
    std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        auto it = states_.find(std::type_index(typeid(T)));
        if (it == states_.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;  // guarded by mutex_
};

// Where the program's folders are. Implementations never create anything.
class PathResolver {
  public:
    virtual ~PathResolver() = default;
    // The data folder. Fails with "cannot determine the home folder".
    virtual Result<std::filesystem::path> data_dir() const = 0;
    // The configuration folder (holds the data-protection key).
    virtual Result<std::filesystem::path> config_dir() const = 0;
    // The cache folder (the web view's cache).
    virtual Result<std::filesystem::path> cache_dir() const = 0;
};

// The XDG base folders + kAppIdentifier, read from the environment on every call:
// $XDG_DATA_HOME if set and absolute, else $HOME/.local/share, else the passwd home's
// .local/share (config: XDG_CONFIG_HOME, .config; cache: XDG_CACHE_HOME, .cache).
class XdgPathResolver final : public PathResolver {
  public:
    Result<std::filesystem::path> data_dir() const override;
    Result<std::filesystem::path> config_dir() const override;
    Result<std::filesystem::path> cache_dir() const override;
};

// Fixed folders, for tests and the test bridge.
class FixedPathResolver final : public PathResolver {
  public:
    FixedPathResolver(std::filesystem::path data, std::filesystem::path config,
                      std::filesystem::path cache)
        : data_(std::move(data)), config_(std::move(config)), cache_(std::move(cache)) {}
    Result<std::filesystem::path> data_dir() const override { return data_; }
    Result<std::filesystem::path> config_dir() const override { return config_; }
    Result<std::filesystem::path> cache_dir() const override { return cache_; }

  private:
    std::filesystem::path data_, config_, cache_;
};

// What an AppHandle reaches. Filled once before the first call and not changed afterwards.
struct AppContext {
    std::shared_ptr<const PathResolver> paths;
    std::shared_ptr<DataProtection> data_protection;
    std::shared_ptr<WorkerPool> pool;
    StateRegistry states;
    // The user's language tag, from the OS-facts plug-in (or fixed by the test bridge).
    std::function<std::string()> locale;
};

// A copyable handle to the running application; usable from any thread.
class AppHandle {
  public:
    AppHandle() = default;
    explicit AppHandle(std::shared_ptr<AppContext> context) : context_(std::move(context)) {}

    // The data folder, resolved anew on every call and never created. Fails with the
    // resolver's text ("cannot determine the home folder").
    Result<std::filesystem::path> app_data_dir() const;
    // The configuration folder, resolved like app_data_dir().
    Result<std::filesystem::path> app_config_dir() const;

    // The state registered under T, or nullptr.
    template <class T>
    std::shared_ptr<T> state() const {
        return context_ ? context_->states.get<T>() : nullptr;
    }

    // The worker pool. Precondition: the context has one.
    WorkerPool& pool() const;
    // Data protection. Precondition: the context has one.
    DataProtection& data_protection() const;
    // The user's language tag; "en-US" when no provider is set or it gives nothing.
    std::string locale() const;

    const std::shared_ptr<AppContext>& context() const { return context_; }

  private:
    std::shared_ptr<AppContext> context_;
};

}  // namespace korvane::fw
