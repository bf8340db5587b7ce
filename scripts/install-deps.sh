#!/usr/bin/env bash
# Installs what building and testing Korvane needs on Debian 12, and nothing that is
# already there: the Debian packages first (apt-get update only when one is missing),
# then the page's npm packages from package-lock.json.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config git
  libssl-dev libargon2-dev libzstd-dev nlohmann-json3-dev libbrotli-dev libicu-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang emscripten
  xvfb xauth fonts-noto-cjk openbox
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  chromium
  zstd coreutils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node.js 20 or newer drives the page build; the machine image ships it, Debian's own is older.
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's packages, exactly as locked; re-run only when the lock file changed.
if [ -f "$here/ui/package-lock.json" ]; then
  stamp="$here/ui/node_modules/.korvane-lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$stamp" "$here/ui/package-lock.json"; then
    (cd "$here/ui" && npm ci --no-audit --no-fund)
    cp "$here/ui/package-lock.json" "$stamp"
  fi
fi
