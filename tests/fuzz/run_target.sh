#!/usr/bin/env bash
# run_target.sh — one fuzz target's timed run, as the fuzz build's tests run it:
#
#   run_target.sh PROGRAM NAME WORK SECONDS SEED-FOLDER...
#
# Fuzzes for SECONDS (ORVIK_FUZZ_SECONDS overrides it) from the corpus kept in WORK/corpus/NAME
# (it grows from run to run) and the seed folders, writes any input that fails into
# WORK/crashes/NAME/ and the run's figures into WORK/report/NAME.txt, and prints one line:
#
#   fuzz riff: 1234567 inputs in 20 s, 61728 exec/s, corpus 312
#
# The whole of libFuzzer's output is in WORK/log/NAME.log; its last lines are printed when the
# run fails. Exit status: libFuzzer's (0 when no input failed).
set -uo pipefail

program="$1"
name="$2"
work="$3"
seconds="${ORVIK_FUZZ_SECONDS:-$4}"
shift 4

mkdir -p "$work/corpus/$name" "$work/crashes/$name" "$work/log" "$work/report"
log="$work/log/$name.log"

"$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/crashes/$name/" "$work/corpus/$name" "$@" >"$log" 2>&1
status=$?

stat() { grep -Eo "^stat::$1: *[0-9]+" "$log" | grep -Eo '[0-9]+$' | tail -n 1; }
runs="$(stat number_of_executed_units)"
rate="$(stat average_exec_per_sec)"
corpus="$(find "$work/corpus/$name" -type f | wc -l)"
line="fuzz $name: ${runs:-0} inputs in $seconds s, ${rate:-0} exec/s, corpus $corpus"
echo "$line" | tee "$work/report/$name.txt"

if [ "$status" -ne 0 ]; then
  echo "fuzz $name FAILED (status $status); the failing input is in $work/crashes/$name/:"
  tail -n 60 "$log"
fi
exit "$status"
