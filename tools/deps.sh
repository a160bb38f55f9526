#!/usr/bin/env bash
# deps.sh — install the Debian packages that building and testing the panel needs, when missing.
#
#   tools/deps.sh                 the build's and the tests' packages
#   tools/deps.sh --only P ...    just the packages named (for a script with needs of its own)
#
# Checks each package with dpkg; only if something is missing does it run `apt-get update`
# (once) and install what is missing. Runs apt-get as root, or through sudo for another user.
# Safe to run with no terminal and no standard input.
set -euo pipefail

# Packages of the build machine's own architecture. Add new needs here.
#   cmake make g++      the build
#   g++-multilib        the i386 build (-m32): brings lib32 libstdc++, libasan and libubsan
#   googletest          GoogleTest sources in /usr/src/googletest, built per machine by the project
#   libbenchmark-dev    Google Benchmark for bench/
#   python3             tools
#   binutils            readelf and friends for looking into the gauge libraries
#   libasound2          ALSA, loaded at run time for live cockpit sound
#   libcairo2-dev       Cairo: the renderer and the artwork generator
#   fonts-b612          B612, the cockpit typeface of the figures and legends
#   fonts-dseg          DSEG, the seven-segment face of the "Quartz" readouts
#   g++-mingw-w64-i686  the win32 build: the gauge libraries as 32-bit Windows DLLs (with
#                       binutils-mingw-w64-i686: windres, objdump)
#   wine                runs the win32 build's test programs (with wine32:i386 below)
#   libcpp-httplib-dev  HTTP server of orvik-serve (brings libssl-dev, zlib1g-dev, libbrotli-dev)
#   nlohmann-json3-dev  JSON of orvik-serve's requests and answers
#   libpng-dev          the renderer's fast PNG encoding (orvik-render's pictures, orvik-serve's)
#   chromium            the real browser the panel page is tested in (headless)
#   nodejs              runs the browser tests (playwright-core, from npm: tools/npm-deps.sh)
#   clang               the fuzz build (tests/fuzz/), with libFuzzer and the sanitizers'
#   libclang-rt-14-dev  runtimes for clang 14
#   gnuplot-nox         the plots of orvik-scenario's flight reports, as SVG
ORVIK_PACKAGES="cmake make g++ g++-multilib googletest libbenchmark-dev python3 binutils libasound2
                libcairo2-dev fonts-b612 fonts-dseg g++-mingw-w64-i686 wine
                libcpp-httplib-dev nlohmann-json3-dev libpng-dev chromium nodejs
                clang libclang-rt-14-dev gnuplot-nox"

# i386 multiarch packages (installed as name:i386 after `dpkg --add-architecture i386`).
#   libcairo2-dev       Cairo for the i386 build's artwork generator and renderer
#   libpng-dev          the i386 renderer's PNG encoding
#   wine32              Wine for 32-bit Windows programs
#   libasound2          ALSA for it: DirectSound under Wine plays to ALSA's null device
ORVIK_I386_PACKAGES="libcairo2-dev libpng-dev wine32 libasound2"

only=0
if [ "${1:-}" = "--only" ]; then
  only=1
  shift
  ORVIK_PACKAGES="$*"
  ORVIK_I386_PACKAGES=""
fi

# A package installed for two architectures (libasound2 and libasound2:i386) is ambiguous to
# dpkg by its bare name, so the machine's own architecture is then asked for by name.
native_arch="$(dpkg --print-architecture)"
installed() {
  dpkg -s "$1" 2>/dev/null | grep -q '^Status: install ok installed' ||
    { [[ "$1" != *:* ]] && dpkg -s "$1:$native_arch" 2>/dev/null | grep -q '^Status: install ok installed'; }
}

missing=()
for pkg in $ORVIK_PACKAGES; do
  installed "$pkg" || missing+=("$pkg")
done
for pkg in $ORVIK_I386_PACKAGES; do
  installed "$pkg:i386" || missing+=("$pkg:i386")
done

# npm comes with some builds of nodejs (which then conflict with Debian's npm package): ask for
# the package only when no npm command is there.
if [ "$only" -eq 0 ] && ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "deps.sh: missing packages: ${missing[*]}; not root and no sudo to install them" >&2
  exit 1
fi

echo "deps.sh: installing ${missing[*]}"
if [ -n "$ORVIK_I386_PACKAGES" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
