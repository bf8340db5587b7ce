// AppState: the one process-wide state, four parts each behind its own lock.
//
// Lock order: master_password_hash before is_authenticated (verification holds the first
// while it sets the second). Every other use takes one field lock at a time, only long
// enough to copy a value in or out, never across file I/O or a wait on the page. The
// data-folder lock (dao/storage.h) is taken before any field lock.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "model/settings.h"

namespace korvane {

// A value behind its own mutex.
template <class T>
class Guarded {
  public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    // A copy of the value.
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Calls f(value&) with the lock held and returns its result.
    template <class F>
    auto with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }
    template <class F>
    auto with(F&& f) const {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }

  private:
    mutable std::mutex mutex_;
    T value_{};
};

struct AppState {
    // 1. The master-password hash (PHC string) from "master.key" or just set up.
    Guarded<std::optional<std::string>> master_password_hash;
    // 2. The device identifier of "device.id".
    Guarded<std::optional<std::string>> device_id;
    // 3. The current settings.
    Guarded<AppSettings> settings{default_settings()};
    // 4. The session flag: true while unlocked. Taken after master_password_hash.
    Guarded<bool> is_authenticated{false};
};

}  // namespace korvane
