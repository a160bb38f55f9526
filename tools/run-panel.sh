#!/usr/bin/env bash
# run-panel.sh — the main job: build everything (build/x86_64), draw the default panel, then
# serve it live to a browser with orvik-serve until Ctrl-C.
#
# Renders resources/panel/orvik.panel with orvik-render into build/panel-pictures/: one PNG per
# shown window, panel.png (the whole panel) and a contact sheet of every gauge of each library.
# Then orvik-serve prints the page's address with the user's token (kept across restarts).
#
#   bash tools/run-panel.sh                       pictures, then the live panel on 127.0.0.1:8418
#   bash tools/run-panel.sh --render-only         stop after the pictures (scripts and checks)
#   bash tools/run-panel.sh --night --out DIR     orvik-render's options for the pictures
#   bash tools/run-panel.sh --port 9000           any other option goes to orvik-serve
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build/x86_64"
panel="$root/resources/panel/orvik.panel"

render_only=0
out="$root/build/panel-pictures"
render_args=()
serve_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --render-only) render_only=1 ;;
    --night) render_args+=(--night) ;;
    --out)
      [ $# -ge 2 ] || { echo "run-panel.sh: --out needs a folder" >&2; exit 2; }
      out="$2"
      shift
      ;;
    *) serve_args+=("$1") ;;
  esac
  shift
done

bash "$root/tools/deps.sh"
cmake -S "$root" -B "$dir" -DORVIK_ARCH=x86_64 -DORVIK_SANITIZE=OFF
cmake --build "$dir" -j"$(nproc)"

"$dir/bin/orvik-render" --panel "$panel" --plugins "$dir/plugins" --out "$out" \
  ${render_args[@]+"${render_args[@]}"}
if [ "$render_only" -eq 1 ]; then
  exit 0
fi
exec "$dir/bin/orvik-serve" --panel "$panel" --plugins "$dir/plugins" \
  ${serve_args[@]+"${serve_args[@]}"}
