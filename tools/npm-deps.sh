#!/usr/bin/env bash
# npm-deps.sh — install the browser tests' npm packages (tests/browser/package-lock.json) when
# missing: playwright-core, which drives Debian's Chromium (it downloads no browser).
#
#   tools/npm-deps.sh
#
# Runs `npm ci` in tests/browser only when its node_modules lacks a package of the lock file.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/tests/browser"

if [ -f "$dir/node_modules/playwright-core/package.json" ] &&
   node -e 'const l=require(process.argv[1]);const v=require(process.argv[2]).version;
            process.exit(l.packages["node_modules/playwright-core"].version===v?0:1)' \
        "$dir/package-lock.json" "$dir/node_modules/playwright-core/package.json"; then
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  echo "npm-deps.sh: npm is missing; tools/deps.sh installs it" >&2
  exit 1
fi
echo "npm-deps.sh: installing the browser tests' packages"
(cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund </dev/null)
