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

// Packs the chosen entries of the unlocked vault (all when none are chosen) into a share
// text, encrypted when a share password is given.
fw::Reply prepare_cimbar_payload(std::string master_password,
                                 std::optional<std::string> share_password,
                                 std::optional<std::vector<std::string>> selected_ids,
                                 const fw::AppHandle& app, AppState& state);

// Opens a received share text and hands its entries back without storing them.
fw::Reply prepare_cimbar_import(std::string data, bool share_password_set,
                                std::optional<std::string> share_password,
                                std::string master_password, const fw::AppHandle& app,
                                AppState& state);

// Opens a received share text and stores its entries as the whole entry list.
fw::Reply import_cimbar_payload(std::string data, bool share_password_set,
                                std::string share_password, std::string master_password,
                                const fw::AppHandle& app, AppState& state);

}  // namespace korvane
