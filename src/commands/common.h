// What every command file shares.
#pragma once

#include <string>
#include <string_view>

#include "korvane/fw/result.h"

namespace korvane {

// The answer of a command whose body is not written yet: "not_implemented: {name}".
inline fw::Reply not_implemented(std::string_view name) {
    return fw::Error("not_implemented: " + std::string(name));
}

}  // namespace korvane
