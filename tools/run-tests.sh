#!/usr/bin/env bash
# run-tests.sh — build the panel five ways and run the whole test suite in each:
#   build/x86_64    64-bit
#   build/i386      32-bit (-m32), the host's exact record layout
#   build/sanitize  64-bit under AddressSanitizer and UndefinedBehaviorSanitizer
#   build/win32     the gauge libraries as 32-bit Windows DLLs (MinGW-w64), checked as files
#                   and run under headless Wine
#   build/fuzz      clang with libFuzzer: every fuzz target of tests/fuzz/ fuzzed for a short
#                   fixed time (ORVIK_FUZZ_SECONDS, default 15), then their executions per second
# Every build is tried even when an earlier one fails; the script fails if any did.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

bash "$root/tools/deps.sh"
bash "$root/tools/npm-deps.sh"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
passed_total=0
failed_total=0

# run_build NAME CMAKE-OPTION...
# BUILD_TARGET and TEST_REGEX, when set, narrow the build to one target and the tests to those
# whose names match.
run_build() {
  local name="$1"
  shift
  local build_target=() test_regex=()
  [ -n "${BUILD_TARGET:-}" ] && build_target=(--target "$BUILD_TARGET")
  [ -n "${TEST_REGEX:-}" ] && test_regex=(-R "$TEST_REGEX")
  local dir="$root/build/$name"
  echo
  echo "================================================================================"
  echo "== build/$name  ($*)"
  echo "================================================================================"
  if ! cmake -S "$root" -B "$dir" "$@"; then
    echo "== build/$name: configure FAILED"
    failed+=("$name (configure)")
    return
  fi
  if ! cmake --build "$dir" -j"$jobs" "${build_target[@]}"; then
    echo "== build/$name: build FAILED"
    failed+=("$name (build)")
    return
  fi
  local log="$dir/ctest-summary.log"
  local status=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" "${test_regex[@]}" 2>&1 | tee "$log" || status=$?
  # "100% tests passed, 0 tests failed out of 275"
  local summary
  summary="$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)"
  if [ -n "$summary" ]; then
    local bad total
    read -r bad _ _ _ _ total <<<"$summary"
    passed_total=$((passed_total + total - bad))
    failed_total=$((failed_total + bad))
  fi
  if [ "$status" -ne 0 ] || [ -z "$summary" ]; then
    echo "== build/$name: tests FAILED"
    failed+=("$name (tests)")
    return
  fi
  echo "== build/$name: all tests passed"
}

run_build x86_64 -DORVIK_ARCH=x86_64 -DORVIK_SANITIZE=OFF
run_build i386 -DORVIK_ARCH=i386 -DORVIK_SANITIZE=OFF
run_build sanitize -DORVIK_ARCH=x86_64 -DORVIK_SANITIZE=ON
run_build win32 -DORVIK_ARCH=win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
rm -rf "$root/build/fuzz/fuzz/report"
# The fuzz build makes only what its fuzz targets need, and runs only them: the tools and their
# tests are the other builds'.
BUILD_TARGET=fuzz_targets TEST_REGEX='^fuzz\.' \
  run_build fuzz -DORVIK_ARCH=x86_64 -DORVIK_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

# The fuzz targets' rates, as each run reported them.
if compgen -G "$root/build/fuzz/fuzz/report/*.txt" >/dev/null; then
  echo
  echo "== fuzz targets: inputs run and executions per second"
  cat "$root"/build/fuzz/fuzz/report/*.txt
fi

echo
if [ ${#failed[@]} -ne 0 ]; then
  echo "run-tests.sh: FAILED: ${failed[*]}"
  echo "tests: $passed_total passed, $((failed_total > 0 ? failed_total : 1)) failed"
  exit 1
fi
echo "run-tests.sh: x86_64, i386, sanitize, win32 and fuzz builds all passed"
echo "tests: $passed_total passed, $failed_total failed"
