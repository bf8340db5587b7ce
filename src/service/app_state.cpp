/*
 * Fills the in-memory state from the data folder under one folder lock: password hash, device
 * identifier, settings, then the session flag. A value enters the state only after its own read
 * has succeeded. Settings are read again on each call, whatever force_reload says.
 */
#include "service/app_state.h"

#include "dao/device.h"
#include "dao/state.h"
#include "dao/storage.h"
#include "service/settings.h"
#include "util/uuid.h"

namespace korvane {

fw::Result<void> load_app_state(const fw::AppHandle& app, AppState& state, bool force_reload) {
    auto folder_lock = lock_data_folder();
    if (force_reload || !state.master_password_hash.get()) {
        auto hash = read_master_password_hash(app);
        if (!hash) return std::move(hash).error();
        state.master_password_hash.set(std::move(*hash));
    }
    if (force_reload || !state.device_id.get()) {
        auto id = read_device_id(app);
        if (!id) return std::move(id).error();
        // A new identifier is written to disk before the state takes it, so a failed write cannot
        // leave one that exists only in memory.
        if (!id->has_value()) {
            auto fresh = new_uuid_v4();
            if (!fresh) return std::move(fresh).error();
            if (auto written = write_device_id(app, *fresh); !written) return written;
            *id = std::move(*fresh);
        }
        state.device_id.set(std::move(*id));
    }
    auto settings = load_settings(app);
    if (!settings) return std::move(settings).error();
    state.settings.set(std::move(*settings));
    state.is_authenticated.set(false);
    return {};
}

fw::Result<void> initialize_app_state(const fw::AppHandle& app, AppState& state) {
    return load_app_state(app, state, false);
}

}  // namespace korvane
