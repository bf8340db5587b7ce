#!/usr/bin/env bash
# Checks that includes point down only: lib -> commands -> service -> dao -> util, model from
# every layer, the framework's public headers from lib, commands, service and dao; util and
# model reach the framework only through its pure value headers; framework/ never includes src/.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
status=0
declare -A rank=([main.cpp]=6 [lib]=5 [commands]=4 [service]=3 [dao]=2 [util]=1 [model]=0)

fail() { echo "$1: $2" >&2; status=1; }

while IFS= read -r line; do
  file=${line%%:*}
  inc=${line#*\"}
  inc=${inc%\"*}
  rel=${file#"$root/src/"}
  layer=${rel%%/*}
  target=${inc%%/*}
  [ -n "${rank[$layer]+x}" ] || continue
  case "$inc" in
    korvane/fw/*)
      case "$layer:$inc" in
        model:korvane/fw/result.h) ;;
        model:*) fail "$rel" "model may include only korvane/fw/result.h, not $inc" ;;
        util:korvane/fw/result.h | util:korvane/fw/base64.h | util:korvane/fw/strict_json.h | util:korvane/fw/utf8.h) ;;
        util:*) fail "$rel" "util may include only the framework's value headers, not $inc" ;;
      esac
      continue ;;
  esac
  [ -n "${rank[$target]+x}" ] || continue
  [ "$target" = model ] && continue
  if [ "$layer" = model ]; then
    fail "$rel" "model includes $inc"
  elif [ "${rank[$target]}" -gt "${rank[$layer]}" ]; then
    fail "$rel" "includes $inc, which is above it"
  elif [ "$layer" = main.cpp ] && [ "$target" != lib ]; then
    fail "$rel" "main.cpp may include only lib/"
  fi
done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.cpp' "$root/src" || true)

while IFS= read -r line; do
  fail "${line%%:*}" "the framework includes a header of src/"
done < <(grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(lib|commands|service|dao|util|model)/' \
           --include='*.h' --include='*.cpp' "$root/framework" || true)

exit $status
