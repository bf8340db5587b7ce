#include "app_config.h"

#include "korvane/fw/app.h"

namespace korvane::config {

namespace {

// 32 x 32 RGBA, every pixel opaque (made by gen-icon.mjs from the page logo).
constexpr unsigned char kIcon[32 * 32 * 4] = {
#include "window_icon.inc"
};

}  // namespace

fw::AppConfig app_config() {
    fw::AppConfig config;
    config.identifier = fw::kAppIdentifier;
    config.product_name = "Korvane";
    config.version = "2.0.11";
    config.description = "Korvane - \xE5\xAE\x89\xE5\x85\xA8\xE5\xAF\x86\xE7\xA0\x81\xE7\xAE\xA1\xE7\x90\x86\xE5\x99\xA8";
    config.short_name = "korvane";
    // The background is the splash's colour, so the window never flashes grey or white
    // while the web process starts.
    config.window = {"main", "Korvane", 1200, 800, 800, 600, "#2563eb"};
    return config;
}

fw::GeneratedContext generated_context(const fw::AssetSource& assets) {
    return {app_config(), &assets, kIcon};
}

}  // namespace korvane::config
