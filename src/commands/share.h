// Share payloads of the barcode transfer.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"
#include "model/app_state.h"

namespace korvane {

// Fails with "not_implemented: prepare_cimbar_payload" until its body is written.
fw::Reply prepare_cimbar_payload(std::string master_password,
                                 std::optional<std::string> share_password,
                                 std::optional<std::vector<std::string>> selected_ids,
                                 const fw::AppHandle& app, AppState& state);

// Fails with "not_implemented: prepare_cimbar_import" until its body is written.
fw::Reply prepare_cimbar_import(std::string data, bool share_password_set,
                                std::optional<std::string> share_password,
                                std::string master_password, const fw::AppHandle& app,
                                AppState& state);

// Fails with "not_implemented: import_cimbar_payload" until its body is written.
fw::Reply import_cimbar_payload(std::string data, bool share_password_set,
                                std::string share_password, std::string master_password,
                                const fw::AppHandle& app, AppState& state);

}  // namespace korvane
