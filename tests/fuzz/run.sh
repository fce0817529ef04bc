#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build-fuzz/ and runs them
# side by side for a short while, each on a working copy of its seed corpus:
#   gatesim_fuzz   gatesim's load, build and a few batches (corpus tests/fuzz/corpus)
#   yrnc_fuzz      a whole yrnc compile of the input as source (tests/fuzz/yrnc-corpus, the
#                  whole-program and end-to-end sources, generated programs)
#   yrnc_gen_fuzz  a whole compile of the program the generator makes from the input
#                  (tests/fuzz/yrnc-gen-corpus)
# Environment: FUZZ_SECONDS (default 60) per target, FUZZ_RUNS (default: bounded by time),
# FUZZ_TARGETS (default "gatesim yrnc yrnc_gen"), FUZZ_WORKERS (default 1) workers per
# yrnc target, FUZZ_FAST=1 for long runs: the yrnc targets with coverage only (no ASan or
# UBSan, several times faster) in build-fuzz-fast/, whose corpus is then to be replayed
# under the sanitizers (run this script without FUZZ_FAST, or the replay targets under
# SANITIZE=1). Findings (crash-*, leak-*, timeout-*) are left in the build directory.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
dir=$root/build-fuzz
targets=${FUZZ_TARGETS:-gatesim yrnc yrnc_gen}
fast=()
if [ "${FUZZ_FAST:-0}" = 1 ]; then
  dir=$root/build-fuzz-fast
  fast=(-DYRNC_FUZZ_SANITIZERS=OFF)
fi
CXX=clang++ CC=clang cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=OFF "${fast[@]}" >/dev/null
build=()
for t in $targets; do build+=("${t}_fuzz"); done
[[ " $targets " == *" yrnc "* ]] && build+=(yrngen)
cmake --build "$dir" --target "${build[@]}" -j "$(nproc)"

seconds=${FUZZ_SECONDS:-60}
common=(-max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/")
# The entropic schedule spends more time than the coverage-only targets themselves.
[ "${FUZZ_FAST:-0}" = 1 ] && common+=(-entropic=0)
[ -n "${FUZZ_RUNS:-}" ] && common+=(-runs="$FUZZ_RUNS")
workers=${FUZZ_WORKERS:-1}
pids=()
logs=()

start() {  # name, log, command...
  local name=$1 log=$2
  shift 2
  logs+=("$name:$log")
  "$@" >"$log" 2>&1 &
  pids+=($!)
}

if [[ " $targets " == *" gatesim "* ]]; then
  corpus="$dir/fuzz-corpus"
  mkdir -p "$corpus"
  cp -n tests/fuzz/corpus/* "$corpus/" 2>/dev/null || true
  # Inputs that ask for the debug listings are slow under the sanitizers (not hangs).
  start gatesim "$dir/fuzz-gatesim.log" env GATESIM_FUZZ_DESCRIPTION="$root/tests/fuzz/description.txt" \
    "$dir/tests/fuzz/gatesim_fuzz" "${common[@]}" -max_len=4096 -timeout=60 \
    -dict=tests/fuzz/gatesim.dict "$corpus"
fi

parallel=()
[ "$workers" -gt 1 ] && parallel=(-workers="$workers" -jobs="$workers")

if [[ " $targets " == *" yrnc "* ]]; then
  corpus="$dir/yrnc-corpus"
  mkdir -p "$corpus"
  cp -n tests/fuzz/yrnc-corpus/* "$corpus/" 2>/dev/null || true
  for f in tests/programs/*/*.yrn tests/e2e/yrnc/*/files/*.yrn; do
    [ -f "$f" ] && cp -n "$f" "$corpus/$(echo "${f#tests/}" | tr / _)"
  done
  "$dir/tests/fuzz/yrngen" --corpus "$corpus/generated" 40 2500
  mv -f "$corpus"/generated/* "$corpus/" && rmdir "$corpus/generated"
  start yrnc "$dir/fuzz-yrnc.log" "$dir/tests/fuzz/yrnc_fuzz" "${common[@]}" "${parallel[@]}" \
    -max_len=8192 -timeout=30 -close_fd_mask=1 -dict="$root/tests/fuzz/yrnc.dict" "$corpus"
fi

if [[ " $targets " == *" yrnc_gen "* ]]; then
  corpus="$dir/yrnc-gen-corpus"
  mkdir -p "$corpus"
  cp -n tests/fuzz/yrnc-gen-corpus/* "$corpus/" 2>/dev/null || true
  start yrnc_gen "$dir/fuzz-yrnc-gen.log" "$dir/tests/fuzz/yrnc_gen_fuzz" "${common[@]}" "${parallel[@]}" \
    -max_len=2048 -timeout=30 -close_fd_mask=1 "$corpus"
fi

status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
done
for entry in "${logs[@]}"; do
  name=${entry%%:*}
  log=${entry#*:}
  echo "== $name fuzzing ($log)"
  # The statistics and any report; a run with workers leaves its own fuzz-N.log files.
  grep -E 'stat::|ERROR|SUMMARY|Done|runtime error|==[0-9]+==' "$log" | tail -40 || true
done
exit "$status"
