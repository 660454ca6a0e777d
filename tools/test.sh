#!/usr/bin/env bash
# Builds velmo and runs the whole test suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/build.sh" "$top/build"
cd "$top/build"
ctest --output-on-failure -j 2
