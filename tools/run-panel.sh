#!/usr/bin/env bash
# run-panel.sh — the main job: build everything (build/x86_64) and draw the default panel.
#
# Renders resources/panel/orvik.panel with orvik-render into build/panel-pictures/: one PNG per
# shown window, panel.png (the whole panel) and a contact sheet of every gauge of each library.
# Arguments go to orvik-render, e.g. `bash tools/run-panel.sh --night --out night-pictures`.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build/x86_64"

bash "$root/tools/deps.sh"
cmake -S "$root" -B "$dir" -DORVIK_ARCH=x86_64 -DORVIK_SANITIZE=OFF
cmake --build "$dir" -j"$(nproc)"
out="$root/build/panel-pictures"
for arg in "$@"; do
  if [ "${prev:-}" = "--out" ]; then out="$arg"; fi
  prev="$arg"
done
args=("$@")
case " $* " in *" --out "*) ;; *) args+=(--out "$out") ;; esac
exec "$dir/bin/orvik-render" --panel "$root/resources/panel/orvik.panel" "${args[@]}"
