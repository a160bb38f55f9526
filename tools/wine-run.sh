#!/usr/bin/env bash
# wine-run.sh — run a 32-bit Windows test program of the win32 build under Wine, headless and
# bounded in time, in a Wine prefix of the build's own.
#
#   tools/wine-run.sh --prefix DIR [--timeout SECONDS] [--native DLL]... PROGRAM.exe [ARGUMENT ...]
#   tools/wine-run.sh --prefix DIR --setup          only make the prefix (the suite does this first)
#
# --native DLL (e.g. dsound) makes the program load its own DLL of that name, from its folder,
# in place of Wine's (a test's recording DirectSound).
# The prefix is DIR/prefix, made on first use (about ten seconds) under a lock, so that tests
# started together wait for one another rather than each making it. Wine runs with no display
# (its null graphics driver: windows exist but are never shown) and no sound card (DirectSound
# plays through ALSA's null device, which accepts samples and drops them), with its own HOME
# under DIR so that nothing of the user's ALSA or Wine set-up takes part. No Wine add-on
# (Mono, Gecko) is installed. A program that runs longer than the timeout (default 120 s) is
# killed, and so is the prefix's Wine server afterwards.
set -euo pipefail

usage() {
  echo "usage: wine-run.sh --prefix DIR [--timeout SECONDS] [--native DLL]... (--setup | PROGRAM.exe [ARGUMENT ...])" >&2
  exit 2
}

dir=""
limit=120
setup=0
native=""
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) [ $# -ge 2 ] || usage; dir="$2"; shift 2 ;;
    --timeout) [ $# -ge 2 ] || usage; limit="$2"; shift 2 ;;
    --setup) setup=1; shift ;;
    --native) [ $# -ge 2 ] || usage; native="$native;$2=n"; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ -n "$dir" ] || usage
[ "$setup" -eq 1 ] || [ $# -ge 1 ] || usage

wine_bin="$(command -v wine || true)"
if [ -z "$wine_bin" ]; then
  echo "wine-run.sh: wine is not installed (tools/deps.sh installs wine and wine32:i386)" >&2
  exit 1
fi

mkdir -p "$dir/home"
dir="$(cd "$dir" && pwd)"
export WINEPREFIX="$dir/prefix"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=$native"
export HOME="$dir/home"
unset DISPLAY WAYLAND_DISPLAY
# ALSA's default output is its null device: DirectSound has a device to open and nothing sounds.
cat > "$HOME/.asoundrc" <<'ALSA'
pcm.!default {
  type null
}
ALSA

make_prefix() {
  [ -f "$WINEPREFIX/.orvik-ready" ] && return 0
  echo "wine-run.sh: making the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  timeout 300 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
  timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null
  timeout 60 wineserver -w
  touch "$WINEPREFIX/.orvik-ready"
}

(
  flock -w 600 9 || { echo "wine-run.sh: the prefix lock $dir/prefix.lock is held too long" >&2; exit 1; }
  make_prefix
) 9>"$dir/prefix.lock"

[ "$setup" -eq 1 ] && exit 0

status=0
timeout --kill-after=10 "$limit" wine "$@" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "wine-run.sh: $1 did not finish within $limit s" >&2
  timeout 20 wineserver -k || true
fi
exit "$status"
