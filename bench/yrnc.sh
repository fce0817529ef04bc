#!/usr/bin/env bash
# Builds yrnc and its compile-speed benchmark in Release mode into build-bench/ and runs it:
# generated programs from 10 KB of source up to the largest that compiles, in a series
# limited by the image and one limited by the input budget (see bench/yrnc_bench.cpp).
# Results go to build-bench/yrnc-work/results.txt. Extra arguments go to yrnc_bench
# (--repeat N, --seed S). With --limits it measures instead how large each part of a
# program can be before a fixed table ends the compile (bench/yrnc_limits.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCH=ON -DBUILD_TESTS=OFF -DSANITIZE=OFF >/dev/null
cmake --build "$dir" -j 4 --target yrnc yrnc_bench yrnc_limits
if [ "${1:-}" = --limits ]; then
  exec "$dir/bench/yrnc_limits" --yrnc "$dir/yrnc" --workdir "$dir/yrnc-limits"
fi
"$dir/bench/yrnc_bench" --yrnc "$dir/yrnc" --workdir "$dir/yrnc-work" "$@"
