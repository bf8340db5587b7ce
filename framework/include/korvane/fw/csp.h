#pragma once
// The page's content security policy: sent on every response of the private scheme
// (workers included, which the web view's default policy does not cover) and set as the
// web view's default policy. Inline scripts are refused; the bridge scripts are user
// scripts, which the policy does not govern.

#include <string_view>

namespace korvane::fw {

inline constexpr std::string_view kCsp =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "connect-src 'self' blob:; worker-src 'self' blob:; media-src 'self' data: blob:";

}  // namespace korvane::fw
