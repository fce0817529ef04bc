#!/usr/bin/env bash
# Builds gatesim and the benchmark in Release mode into build-bench/ and runs
# the benchmark: nets of about 1k, 10k and the largest number of gates, timed
# on gatesim, Icarus Verilog and Verilator. Extra arguments go to
# gatesim_bench (for example --sizes small,medium --no-verilator --seconds 5).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCH=ON -DBUILD_TESTS=OFF -DSANITIZE=OFF >/dev/null
cmake --build "$dir" -j 4 --target gatesim gatesim_bench
"$dir/bench/gatesim_bench" --gatesim "$dir/gatesim" --workdir "$dir/bench-work" "$@"
