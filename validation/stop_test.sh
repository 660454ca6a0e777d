#!/usr/bin/env bash
# The validation script, when a run of velmo fails, stops with velmo's message and exit status
# (and without a traceback); without the program it stops with the shell's status 127.
#   stop_test.sh PYTHON SCRIPT VELMO
set -euo pipefail
python=$1
script=$2
velmo=$3
dir=$(mktemp -d "${TMPDIR:-/tmp}/velmo-validation-stop-XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail=0

# expect NAME STATUS TEXT ARGS...: the script run with ARGS ends with STATUS and says TEXT
expect() {
  local name=$1 want=$2 text=$3
  shift 3
  local status=0 failed=0
  "$python" "$script" --work "$dir/work-$name" --out "$dir/out-$name" --jobs 1 "$@" \
    >"$dir/$name.out" 2>"$dir/$name.err" || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "$name: exit status $status, expected $want"
    failed=1
  fi
  if ! grep -qF -- "$text" "$dir/$name.err"; then
    echo "$name: the error stream does not say \"$text\""
    failed=1
  fi
  if grep -q Traceback "$dir/$name.err"; then
    echo "$name: a traceback instead of velmo's message"
    failed=1
  fi
  if [ "$failed" -ne 0 ]; then
    cat "$dir/$name.err"
    fail=1
  fi
}

# velmo refuses the second task of a deck (before it runs the first)
mkdir "$dir/decks"
cat >"$dir/decks/refused.dat" <<'DECK'
refused  a deck whose second energy velmo refuses
p + Fe-56 at 50 MeV, then at -3 MeV
0 1 0 0 1 10
0.05 8.0 0.2 4 1
200
2 26.0 56.0
50.0
-3.0
DECK
expect refused 1 "but T0 = -3" --velmo "$velmo" --decks "$dir/decks" --replicas 1
grep -qF "refused" "$dir/refused.err" || { echo "refused: the message does not name the deck"; fail=1; }

# programs that end with a status other than 1, without any output file
printf '#!/bin/sh\necho "cannot write: No space left on device" >&2\nexit 3\n' >"$dir/velmo-3"
printf '#!/bin/sh\necho "ended by a signal" >&2\nkill -TERM $$\n' >"$dir/velmo-term"
chmod +x "$dir/velmo-3" "$dir/velmo-term"
expect status3 3 "No space left on device" --velmo "$dir/velmo-3" --quick
expect signal 143 "ended by a signal" --velmo "$dir/velmo-term" --quick

expect missing 127 "$dir/no-velmo" --velmo "$dir/no-velmo" --quick

[ "$fail" -eq 0 ] && echo "validation script: velmo's message and status on every stop"
exit "$fail"
