#!/usr/bin/env bash
# Builds the deck fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs it from the kept decks of tests/fuzz/corpus for the given number of seconds (default 120).
# The dictionary tests/fuzz/deck.dict offers overflowing and extreme values and bytes that are not
# UTF-8.  New crashing inputs (and decks that end without a clean refusal, stop or finite result,
# or whose JOBNAM.json does not parse or loses bytes of the deck) are written to
# build-fuzz/crashes/; keep them in tests/fuzz/corpus once fixed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
shift || true  # further arguments go to libFuzzer (e.g. -fork=1 -ignore_crashes=1)
bash "$top/tools/deps.sh" clang libclang-rt-14-dev
cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_FUZZ=ON \
  -DVELMO_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$top/build-fuzz" -j 2 --target velmo_deck_fuzzer
mkdir -p "$top/build-fuzz/corpus" "$top/build-fuzz/crashes"
cp "$top"/tests/fuzz/corpus/* "$top/build-fuzz/corpus/"
"$top/build-fuzz/velmo_deck_fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
  -dict="$top/tests/fuzz/deck.dict" -print_final_stats=1 \
  -artifact_prefix="$top/build-fuzz/crashes/" "$@" "$top/build-fuzz/corpus"
