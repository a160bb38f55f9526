#!/usr/bin/env bash
# run-panel.sh — the main job: build the panel (build/x86_64), draw its pictures, then serve it
# live to a browser with orvik-serve until Ctrl-C.
#
#   bash tools/run-panel.sh                  pictures, then the live panel on 127.0.0.1:8418
#   bash tools/run-panel.sh --port 9000      other arguments go to orvik-serve
#   bash tools/run-panel.sh --render-only    stop after the pictures (scripts and checks)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build/x86_64"
panel="$root/resources/panel/orvik.panel"

render_only=0
serve_args=()
for arg in "$@"; do
  if [ "$arg" = "--render-only" ]; then
    render_only=1
  else
    serve_args+=("$arg")
  fi
done

bash "$root/tools/deps.sh"
cmake -S "$root" -B "$dir" -DORVIK_ARCH=x86_64 -DORVIK_SANITIZE=OFF
cmake --build "$dir" -j"$(nproc)" --target orvik_render_tool orvik_serve_program

"$dir/bin/orvik-render" --panel "$panel" --plugins "$dir/plugins" --out "$dir/panel-pictures"
if [ "$render_only" -eq 1 ]; then
  exit 0
fi
exec "$dir/bin/orvik-serve" --panel "$panel" --plugins "$dir/plugins" ${serve_args[@]+"${serve_args[@]}"}
