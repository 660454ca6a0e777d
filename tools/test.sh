#!/usr/bin/env bash
# Builds velmo and runs the whole test suite: once as built for use, and once more built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/build.sh" "$top/build"
(cd "$top/build" && ctest --output-on-failure -j 2 --timeout 600)
echo "velmo: the test suite again under AddressSanitizer and UndefinedBehaviorSanitizer"
bash "$top/tools/build.sh" "$top/build-sanitize" -DVELMO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd "$top/build-sanitize" && ctest --output-on-failure -j 2 --timeout 1800)
