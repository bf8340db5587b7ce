#!/usr/bin/env bash
# Builds the whole-process programs of bench/ (memory_driver.cpp, key_derivation.cpp) from this
# checkout against another checkout's sources and its built libraries, so that figures before
# and after a change come from the same driver in one run:
#
#   bench/build-against.sh OTHER_CHECKOUT OTHER_BUILD_DIR OUT_DIR
#
# OTHER_BUILD_DIR must hold a finished build of OTHER_CHECKOUT (src/libkorvane_core.a and
# framework/libkorvane_fw_pure.a). Writes OUT_DIR/korvane_memory_driver and
# OUT_DIR/korvane_key_derivation_bench.
set -euo pipefail
if [ $# -ne 3 ]; then
  sed -n '2,10p' "$0" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
out=$3
mkdir -p "$out"
flags=(-O3 -DNDEBUG -std=c++20 -pthread -I"$src/src" -I"$src/framework/include"
  $(pkg-config --cflags glib-2.0))
libs=("$build/src/libkorvane_core.a" "$build/framework/libkorvane_fw_pure.a"
  $(pkg-config --libs gio-2.0 glib-2.0 libbrotlidec libcrypto libargon2 libzstd icu-uc icu-i18n))
# A checkout whose key derivation uses libsodium needs it too.
if pkg-config --exists libsodium; then libs+=($(pkg-config --libs libsodium)); fi
c++ "${flags[@]}" -o "$out/korvane_memory_driver" "$here/memory_driver.cpp" "${libs[@]}"
c++ "${flags[@]}" -o "$out/korvane_key_derivation_bench" "$here/key_derivation.cpp" "${libs[@]}" \
  -lbenchmark_main -lbenchmark
