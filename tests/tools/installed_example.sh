# Sourced by the tests of an installed velmo (install_test.sh, package_test.sh).
# run_installed_example VELMO DOC SCRATCH: the example deck n-fe56-14mev of the installed
# documents DOC, copied into SCRATCH/run, run there by the installed VELMO; calls the caller's
# `complain` unless it ends with status 0 and writes the job's .sho file.
run_installed_example() {
  local velmo=$1 doc=$2 scratch=$3 status=0
  local run=$scratch/run
  mkdir "$run"
  cp "$doc/examples/n-fe56-14mev/velmo.dat" "$run/velmo.dat"
  (cd "$run" && "$velmo" >"$scratch/console" 2>&1) || status=$?
  [ $status -eq 0 ] || complain "the installed velmo ended with status $status: $(tail -5 "$scratch/console")"
  # The job name is the first eight columns of the deck's first line.
  local sho
  sho="$run/$(head -n 1 "$run/velmo.dat" | cut -c 1-8).sho"
  [ -s "$sho" ] || complain "no .sho file written: $(ls "$run")"
}
