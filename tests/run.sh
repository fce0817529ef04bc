#!/usr/bin/env bash
# Builds both programs and all tests, then runs every test.
# SANITIZE=1 builds with -fsanitize=address,undefined into build-asan/ instead of build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tests/install-deps.sh
dir=build
flags=()
if [ "${SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  flags+=(-DSANITIZE=ON)
fi
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
