/*
 * Exposes the storage and spaces services as commands, turning each result into a JSON reply and
 * each error into an error reply.
 */
#include "commands/spaces.h"

#include "dao/storage.h"
#include "service/import_export/spaces.h"

namespace korvane {

fw::Reply list_spaces(const fw::AppHandle& app) {
    auto names = list_archived_spaces(app);
    if (!names) return std::move(names).error();
    return nlohmann::json(std::move(names).value());
}

fw::Reply get_current_space(const fw::AppHandle& app) {
    // current_space_name falls back to "default" instead of failing, so there is no error to pass
    // on.
    return nlohmann::json(current_space_name(app));
}

fw::Reply delete_space(std::string archive_name, const fw::AppHandle& app) {
    if (auto deleted = delete_archived_space(app, archive_name); !deleted) {
        return std::move(deleted).error();
    }
    // Success has no data to report, so the reply is JSON null; a failure has already left through
    // the error above.
    return nlohmann::json(nullptr);
}

fw::Reply restore_space(std::string archive_name, const fw::AppHandle& app, AppState& state) {
    if (auto restored = restore_archived_space(app, state, archive_name); !restored) {
        return std::move(restored).error();
    }
    return nlohmann::json(nullptr);
}

fw::Reply full_reset(const fw::AppHandle& app, AppState& state) {
    if (auto reset = reset_all_data(app, state); !reset) return std::move(reset).error();
    return nlohmann::json(nullptr);
}

}  // namespace korvane
