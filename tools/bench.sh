#!/usr/bin/env bash
# Builds and runs the benchmarks: events per second for four reactions and the task preparation.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/deps.sh" libbenchmark-dev
cmake -S "$top" -B "$top/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_BENCH=ON \
  -DVELMO_TESTS=OFF >/dev/null
cmake --build "$top/build-bench" -j 2
"$top/build-bench/velmo_bench" "$@"
