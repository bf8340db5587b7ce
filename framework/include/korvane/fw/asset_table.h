#pragma once
// Embedded asset tables. Each table is a static library made by korvane_add_asset_table()
// (framework/assets/assets.cmake) that defines one accessor function.

#include "korvane/fw/assets.h"

// The page's files as built into the program (the page build output, or a placeholder).
const korvane::fw::EmbeddedAssets& korvane_page_assets();

// The fixture page of the window smoke test.
const korvane::fw::EmbeddedAssets& korvane_smoke_assets();
