#!/usr/bin/env bash
# run-panel.sh — build the panel (build/x86_64) and run orvik-panel on its gauge libraries.
# Arguments go to orvik-panel, e.g. `bash tools/run-panel.sh --updates 500`.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build/x86_64"

bash "$root/tools/deps.sh"
cmake -S "$root" -B "$dir" -DORVIK_ARCH=x86_64 -DORVIK_SANITIZE=OFF
cmake --build "$dir" -j"$(nproc)" --target orvik_panel
exec "$dir/bin/orvik-panel" "$@"
