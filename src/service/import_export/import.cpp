#include "service/import_export/import.h"

#include <utility>

#include "service/password.h"

namespace korvane {

using fw::Result;
using nlohmann::json;

Result<ImportAnalysis> analyze_import(const fw::AppHandle& app, const AppState& state,
                                      std::vector<json> incoming,
                                      std::string_view master_password) {
    for (json& entry : incoming) {
        if (Result<bool> normalized = normalize_entry(entry); !normalized) {
            return std::move(normalized).error();
        }
    }
    Result<json> stored = load_password_entries(app, state, master_password);
    if (!stored) {
        return std::move(stored).error();
    }
    return analyze_entries(std::move(stored->get_ref<json::array_t&>()), std::move(incoming));
}

}  // namespace korvane
