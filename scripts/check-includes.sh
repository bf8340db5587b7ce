#!/usr/bin/env bash
# Checks that includes point down only: lib -> commands -> service -> dao -> util, model from
# every layer, the framework's public headers from lib, commands, service and dao; util and
# model reach the framework only through its pure value headers; framework/ never includes src/.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
status=0

rank() {
  case "$1" in
    main.cpp) echo 6 ;; lib) echo 5 ;; commands) echo 4 ;; service) echo 3 ;; dao) echo 2 ;;
    util) echo 1 ;; model) echo 0 ;; *) echo -1 ;;
  esac
}

fail() { echo "$1: $2" >&2; status=1; }

while IFS= read -r file; do
  rel=${file#"$root/src/"}
  layer=${rel%%/*}
  own=$(rank "$layer")
  while IFS= read -r inc; do
    target=${inc%%/*}
    case "$inc" in
      korvane/fw/*)
        case "$layer" in
          model) [ "$inc" = korvane/fw/result.h ] || fail "$rel" "model may include only korvane/fw/result.h, not $inc" ;;
          util) case "$inc" in
                  korvane/fw/result.h|korvane/fw/base64.h|korvane/fw/strict_json.h) ;;
                  *) fail "$rel" "util may include only the framework's value headers, not $inc" ;;
                esac ;;
        esac
        continue ;;
    esac
    dep=$(rank "$target")
    [ "$dep" -lt 0 ] && continue
    [ "$target" = model ] && continue
    if [ "$layer" = model ]; then
      fail "$rel" "model includes $inc"
    elif [ "$dep" -gt "$own" ]; then
      fail "$rel" "includes $inc, which is above it"
    elif [ "$layer" = main.cpp ] && [ "$target" != lib ]; then
      fail "$rel" "main.cpp may include only lib/"
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$root/src" -name '*.h' -o -name '*.cpp')

while IFS= read -r file; do
  if grep -Eq '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(lib|commands|service|dao|util|model)/' "$file"; then
    fail "${file#"$root/"}" "the framework includes a header of src/"
  fi
done < <(find "$root/framework" -name '*.h' -o -name '*.cpp')

exit $status
