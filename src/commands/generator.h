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

// A password of `length` characters (at most 4096). Fails with "password_length_too_large".
fw::Reply generate_password(std::uint64_t length, bool include_uppercase, bool include_numbers,
                            bool include_symbols);

}  // namespace korvane
