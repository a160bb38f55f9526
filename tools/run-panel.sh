#!/usr/bin/env bash
# run-panel.sh — the main job: build what it runs (build/x86_64: the gauge libraries with their
# artwork, the platform library, orvik-render and orvik-serve; no tests), draw the default
# panel, then serve it live to a browser with orvik-serve until Ctrl-C.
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

# The build prints one line per target built and per library's artwork drawn. Everything cmake
# and the compiler said goes to the log; when a step fails, what is not a progress line (the
# errors) is shown.
mkdir -p "$dir"
log="$dir/run-panel-build.log"
progress='^\[ *[0-9]+%\] '
failed() {
  grep -v -E "$progress" "$log" >&2 || true
  echo "run-panel.sh: $1 failed (the whole output is in $log)" >&2
  exit 1
}
echo "run-panel.sh: configuring $dir"
cmake -S "$root" -B "$dir" -DORVIK_ARCH=x86_64 -DORVIK_SANITIZE=OFF >"$log" 2>&1 ||
  failed "configuring $dir"
echo "run-panel.sh: building the gauge libraries and their artwork, orvik-render and orvik-serve"
set +e
cmake --build "$dir" -j"$(nproc)" --target main_job 2>&1 | tee -a "$log" |
  grep --line-buffered -E "$progress(Built target|Drawing)"
status=("${PIPESTATUS[@]}")
set -e
[ "${status[0]}" -eq 0 ] || failed "the build"

"$dir/bin/orvik-render" --panel "$panel" --plugins "$dir/plugins" --out "$out" \
  ${render_args[@]+"${render_args[@]}"}
if [ "$render_only" -eq 1 ]; then
  exit 0
fi
exec "$dir/bin/orvik-serve" --panel "$panel" --plugins "$dir/plugins" \
  ${serve_args[@]+"${serve_args[@]}"}
