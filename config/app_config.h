#pragma once
// Korvane's built-in application configuration: identity, the one window, and the context the
// window is built from. Nothing here is read from a file at run time.

#include "korvane/fw/assets.h"
#include "korvane/fw/builder.h"

namespace korvane::config {

// Identifier "com.korvane.password-manager", product "Korvane", version "2.0.11", and the
// window "main": title "Korvane", 1200 x 800 at first start, at least 800 x 600.
[[nodiscard]] fw::AppConfig app_config();

// The configuration with `assets` (which must outlive the run) and the window icon made from
// the page logo at build time.
[[nodiscard]] fw::GeneratedContext generated_context(const fw::AssetSource& assets);

}  // namespace korvane::config
