#!/usr/bin/env bash
# cmake/check_layers.cmake on a small tree of two layers, low < high, each case in a scratch folder
# of its own:
#   every include points down                      passes
#   a source of low includes a header of high      refused, naming the source
#   a test of low includes a header of high        refused, naming the test
#   a test of low includes a fixture of tests/     refused, naming the test and the fixture
#     that includes a header of high, two deep
#   a test of high includes that fixture           passes
# layer_check_test.sh CMAKE SOURCE_DIR
set -euo pipefail
cmake=$1
script=$2/cmake/check_layers.cmake
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmo-layers-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail=0

# tree NAME: a tree where every include points down; the case then adds its own file.
tree() {
  local t=$scratch/$1
  mkdir -p "$t/low" "$t/high" "$t/tests/low" "$t/tests/high" "$t/tests/support"
  printf '#pragma once\n' >"$t/low/a.hpp"
  printf '#include "low/a.hpp"\n' >"$t/high/b.hpp"
  printf '#include "low/a.hpp"\n#include "support/plain.hpp"\n' >"$t/tests/low/a_test.cpp"
  printf '#include <vector>\n#include "low/a.hpp"\n' >"$t/tests/support/plain.hpp"
  printf '#include "support/deep.hpp"\n' >"$t/tests/support/fixture.hpp"
  printf '#include "high/b.hpp"\n' >"$t/tests/support/deep.hpp"
  printf '#include "high/b.hpp"\n#include "support/fixture.hpp"\n' >"$t/tests/high/b_test.cpp"
  echo "$t"
}

# check NAME EXPECTED_STATUS [TEXT]: runs the check; TEXT must be in its message.
check() {
  local t=$scratch/$1 out status=0
  out=$("$cmake" -DROOT="$t" "-DLAYERS=low;high" -DTESTS="$t/tests" -DSTAMP="$t/stamp" \
    -P "$script" 2>&1) || status=$?
  if [ "$status" -ne "$2" ] || { [ -n "${3:-}" ] && [[ $out != *"$3"* ]]; }; then
    echo "case $1: status $status, expected $2 with '${3:-}':"
    echo "$out"
    fail=1
  fi
}

tree clean >/dev/null
check clean 0
t=$(tree source_up)
printf '#include "high/b.hpp"\n' >"$t/low/up.cpp"
check source_up 1 'low/up.cpp: #include "high/b.hpp" (low lies below high)'
t=$(tree test_up)
printf '#include "high/b.hpp"\n' >"$t/tests/low/up_test.cpp"
check test_up 1 'tests/low/up_test.cpp: #include "high/b.hpp" (low lies below high)'
t=$(tree through_fixture)
printf '#include "support/fixture.hpp"\n' >"$t/tests/low/up_test.cpp"
check through_fixture 1 \
  'tests/low/up_test.cpp through tests/support/deep.hpp: #include "high/b.hpp" (low lies below high)'
exit $fail
