#!/usr/bin/env bash
# The program under mpirun: two ranks write the files of one process, and every way out ends
# every rank, promptly, with rank 0's status (a refused command line, --help, --check, a folder
# held by another run, a refused deck, an output file that cannot be written, SIGTERM to either
# rank).
# Usage: mpirun_test.sh VELMO SOURCE_DIR MPIRUN...
set -euo pipefail
velmo=$1
src=$2
shift 2
mpirun=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
limit=60  # seconds: a job ends in a few, and a rank left waiting would hang it for ever
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# One process and two ranks write the same files, in either model (the model reaches every rank).
for model in specified improved; do
  rm -rf "$work/one" "$work/two"
  mkdir "$work/one" "$work/two"
  cp "$src/examples/p-fe56-3energies/velmo.dat" "$work/one/"
  cp "$src/examples/p-fe56-3energies/velmo.dat" "$work/two/"
  "$velmo" --model $model --threads 1 --seed 5 --quiet "$work/one" > "$work/one.console"
  timeout -k 5 "$limit" "${mpirun[@]}" "$velmo" --model $model --threads 1 --seed 5 --quiet \
    "$work/two" > "$work/two.console" || fail "two ranks ended with status $? ($model)"
  for f in "$work"/one/*; do
    name=$(basename "$f")
    case "$name" in *.json) continue ;; esac
    cmp "$f" "$work/two/$name" || fail "$name differs between one process and two ranks ($model)"
  done
  cmp "$work/one.console" "$work/two.console" || fail "the console differs ($model)"
  grep -q '"ranks": 2' "$work"/two/*.json || fail "the results do not say the run had 2 ranks"
  grep -q "\"model\": \"$model\"" "$work"/two/*.json || fail "the results do not say $model"
done

# Each rank runs velmo through this wrapper, which notes the rank's exit status in
# $STATUS_OF.rank: mpirun gives only the first non-zero one, and ends the other ranks when it sees
# it (told not to, it lets every rank end on its own).  RANK0_FILE_LIMIT: the file-size limit of
# rank 0, in KiB.
cat > "$work/rank.sh" << 'EOF'
rank=${OMPI_COMM_WORLD_RANK:-$PMIX_RANK}
if [ "$rank" = 0 ] && [ -n "${RANK0_FILE_LIMIT:-}" ]; then
  trap '' XFSZ
  ulimit -f "$RANK0_FILE_LIMIT"
fi
"$@"
status=$?
echo "$status" > "$STATUS_OF.$rank"
exit "$status"
EOF
export OMPI_MCA_orte_abort_on_non_zero_status=0

# Starts velmo ARGS on the ranks in the background (its pid in $job).
jobs_started=0
start() {
  jobs_started=$((jobs_started + 1))
  export STATUS_OF=$work/status$jobs_started  # a job left running cannot write over the next's
  timeout -k 5 "$limit" "${mpirun[@]}" bash "$work/rank.sh" "$velmo" "$@" \
    > "$work/out" 2> "$work/err" &
  job=$!
}

# Waits for the job started as NAME: it must end within the limit, every rank with STATUS, and
# TEXT must be said once on rank 0's STREAM (out: the console, err: standard error).
finish() {
  local name=$1 want=$2 stream=$3 text=$4 status=0 before=$failures r got n
  wait "$job" || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    fail "$name: the job did not end within $limit s"
    return
  fi
  for r in 0 1; do
    got=$(cat "$STATUS_OF.$r" 2> /dev/null || echo "no status")
    [ "$got" = "$want" ] || fail "$name: rank $r ended with $got, not $want"
  done
  n=$(grep -cF -- "$text" "$work/$stream" || true)
  [ "$n" -eq 1 ] || fail "$name: '$text' is said $n times on standard $stream, not once"
  [ "$failures" -ne "$before" ] || echo "ok: $name"
}

# The job of NAME STATUS STREAM TEXT (as above) with velmo ARGS.
case_of() {
  local name=$1 want=$2 stream=$3 text=$4
  shift 4
  start "$@"
  finish "$name" "$want" "$stream" "$text"
}

deck=$src/examples/p-fe56-3energies/velmo.dat
folder() {
  mkdir "$work/$1"
  cp "${2:-$deck}" "$work/$1/velmo.dat"
}
folder run
folder busy
folder no-output
mkdir "$work/no-output/pfe56   .sho"  # an output file's name taken by a folder
folder full
: > "$work/a-file"
printf 'hd\nTitle\n1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n-5\n2 26. 56.\n50.0\n' > "$work/header.dat"
printf 't2\nTitle\n1 1 0 0 1 0\n0.05 8.0 0.2 4 1\n2000\n2 26. 56.\n50.0 1\n-3.0\n' \
  > "$work/second.dat"
folder header "$work/header.dat"
folder second "$work/second.dat"

exec 9< "$work/busy"
flock 9  # another run holds the folder
case_of "unknown option" 64 err "--bogus" --threads 1 --bogus "$work/run"
case_of "value out of range" 64 err "2147483647" --threads 1 --seed 2147483647 "$work/run"
case_of "DIR missing" 64 err "$work/missing" --threads 1 "$work/missing"
case_of "DIR not a folder" 64 err "$work/a-file" --threads 1 "$work/a-file"
case_of "no --threads" 64 err "runs in the parallel mode" "$work/run"
case_of "--help" 0 out "Usage:" --help
case_of "--check, deck accepted" 0 out "title: p + Fe-56 at 20, 62 and 100 MeV" --check "$work/run"
case_of "--check, deck refused" 1 out "T0 = -3" --check "$work/second"
case_of "folder held by another run" 4 out "another velmo run is using the folder" \
  --threads 1 "$work/busy"
case_of "deck refused in its header" 1 out "KHIST = -5" --threads 1 "$work/header"
case_of "deck refused in its second task" 1 out "T0 = -3" --threads 1 "$work/second"
case_of "output file not opened" 3 out '"pfe56   .sho" cannot be opened' --threads 1 "$work/no-output"
RANK0_FILE_LIMIT=20 case_of "output file not written" 3 out '"pfe56   .ful" cannot be written' \
  --threads 1 "$work/full"
exec 9<&-

# SIGTERM to one rank while the first task runs: the run stops as a single process stops (status
# 143 on every rank, the interruption line in the main output), whichever rank it reached.
printf 'long\nTitle\n2 1 0 0 1 10\n0.02 10.0 0.1 4 1\n999999\n2 82.0 208.0\n200.0\n210.0\n' \
  > "$work/long.dat"
rank_pid() {  # the pid of velmo on rank $1 of the running job
  local p
  for p in $(pgrep -x velmo); do
    grep -qzx "OMPI_COMM_WORLD_RANK=$1" "/proc/$p/environ" 2> /dev/null &&
      grep -qzF "$work/" "/proc/$p/cmdline" 2> /dev/null && echo "$p" && return
  done
}
for r in 0 1; do
  folder "signal$r" "$work/long.dat"
  start --threads 1 --quiet "$work/signal$r"
  for _ in $(seq 1 $((limit * 10))); do  # until the first task runs
    grep -q "T0=" "$work/out" 2> /dev/null && break
    sleep 0.1
  done
  pid=$(rank_pid "$r")
  if [ -z "$pid" ]; then
    fail "SIGTERM to rank $r: no velmo process of rank $r"
  else
    kill -TERM "$pid"
  fi
  finish "SIGTERM to rank $r" 143 out " Run interrupted by SIGTERM at event "
  [ "$(grep -c "Run interrupted by SIGTERM" "$work/signal$r/long    .ful")" -eq 1 ] ||
    fail "SIGTERM to rank $r: the interruption is not in the main output once"
done

[ "$failures" -eq 0 ] || exit 1
echo "mpirun: two ranks write the files of one process; every way out ends every rank"
