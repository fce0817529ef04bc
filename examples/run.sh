#!/usr/bin/env bash
# Builds both programs and runs them on the bundled examples, in build/examples/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target yrnc gatesim
run="$root/build/examples"
rm -rf "$run" && mkdir -p "$run"
cp "$root/examples/hello.yrn" "$root/examples/counter.txt" "$run/"
cd "$run"

echo "== yrnc hello.yrn"
status=0
"$root/build/yrnc" hello.yrn || status=$?
echo "(exit status $status; wrote hello.ftx, KIVdbg.txt, KIVexit.txt in $run)"

echo "== gatesim counter.txt (three batches: two line ends, then NUL ends the run)"
printf '\n\n\0' | "$root/build/gatesim" counter.txt
echo
