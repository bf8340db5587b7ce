// The password generator command.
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

// Fails with "not_implemented: generate_password" until its body is written.
fw::Reply generate_password(std::uint64_t length, bool include_uppercase, bool include_numbers,
                            bool include_symbols);

}  // namespace korvane
