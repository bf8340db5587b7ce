// Informational commands: the program's name and version, and the user's language.
#pragma once

#include "korvane/fw/app.h"
#include "korvane/fw/result.h"

namespace korvane {

// {"name":"korvane","version":"2.0.11"}. Never fails.
fw::Reply get_app_info();

// The user's language tag from the OS-facts seam, "en-US" when there is none. Never fails.
fw::Reply get_system_locale(const fw::AppHandle& app);

}  // namespace korvane
