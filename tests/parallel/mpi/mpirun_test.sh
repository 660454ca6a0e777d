#!/usr/bin/env bash
# The program under mpirun: two ranks write the files of one process, a run over several ranks
# needs --threads, and every rank ends with the status of the run.
# Usage: mpirun_test.sh VELMO SOURCE_DIR MPIRUN...
set -euo pipefail
velmo=$1
src=$2
shift 2
mpirun=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

mkdir "$work/one" "$work/two"
cp "$src/examples/p-fe56-3energies/velmo.dat" "$work/one/"
cp "$src/examples/p-fe56-3energies/velmo.dat" "$work/two/"
"$velmo" --threads 1 --seed 5 --quiet "$work/one" > "$work/one.console"
"${mpirun[@]}" "$velmo" --threads 1 --seed 5 --quiet "$work/two" > "$work/two.console"
for f in "$work"/one/*; do
  name=$(basename "$f")
  case "$name" in *.json) continue ;; esac
  cmp "$f" "$work/two/$name" || fail "$name differs between one process and two ranks"
done
cmp "$work/one.console" "$work/two.console" || fail "the console differs"
grep -q '"ranks": 2' "$work"/two/*.json || fail "the results do not say the run had 2 ranks"

# Two ranks without the parallel mode: refused with the command-line status, said once.
status=0
"${mpirun[@]}" "$velmo" "$work/two" > "$work/refused.out" 2> "$work/refused.err" || status=$?
[ "$status" -eq 64 ] || fail "two ranks without --threads ended with $status, not 64"
[ "$(grep -c 'runs in the parallel mode' "$work/refused.err")" -eq 1 ] ||
  fail "the refusal is not said exactly once"

# A deck refused in its second task: status 1 from the job, the message once on the console.
mkdir "$work/bad"
printf 'bad\nTitle\n1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n2000\n2 26. 56.\n50.0 1\n-3.0\n' \
  > "$work/bad/velmo.dat"
status=0
"${mpirun[@]}" "$velmo" --threads 1 "$work/bad" > "$work/bad.console" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "a refused deck ended the job with $status, not 1"
[ "$(grep -c 'T0 = -3' "$work/bad.console")" -eq 1 ] || fail "the refusal is not on the console once"
echo "mpirun: two ranks write the files of one process"
