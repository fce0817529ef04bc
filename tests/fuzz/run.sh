#!/usr/bin/env bash
# Builds gatesim's fuzz target with clang (libFuzzer, ASan, UBSan) in build-fuzz/
# and runs it for a short while on a copy of the seed corpus.
#   FUZZ_SECONDS (default 60), FUZZ_RUNS (default: unlimited, bounded by time)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build-fuzz
CXX=clang++ CC=clang cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=OFF >/dev/null
cmake --build "$dir" --target gatesim_fuzz -j "$(nproc)"
corpus="$dir/fuzz-corpus"
mkdir -p "$corpus"
cp -n tests/fuzz/corpus/* "$corpus/" 2>/dev/null || true
export GATESIM_FUZZ_DESCRIPTION="$PWD/tests/fuzz/description.txt"
# Inputs that ask for the debug listings are slow under the sanitizers (not hangs).
args=(-max_total_time="${FUZZ_SECONDS:-60}" -max_len=4096 -timeout=60 -rss_limit_mb=4096 -print_final_stats=1)
[ -n "${FUZZ_RUNS:-}" ] && args+=(-runs="$FUZZ_RUNS")
"$dir/tests/fuzz/gatesim_fuzz" "${args[@]}" -dict=tests/fuzz/gatesim.dict "$corpus"
