#!/usr/bin/env bash
# Builds velmo and runs one example deck: tools/run-example.sh examples/NAME
# The outputs are written to build/runs/NAME/, with the figures of tools/velmo-plot beside them
# when Python's matplotlib is there (tools/deps.sh --plot installs it; the run needs none of it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
example=${1:?usage: tools/run-example.sh examples/NAME}
name=$(basename "$example")
deck="$top/examples/$name/velmo.dat"
[ -f "$deck" ] || { echo "no deck $deck" >&2; exit 1; }
bash "$top/tools/build.sh" "$top/build"
out="$top/build/runs/$name"
mkdir -p "$out"
cp "$deck" "$out/velmo.dat"
cd "$out"
status=0
"$top/build/velmo" || status=$?
if /usr/bin/python3 -c 'import matplotlib, numpy' >/dev/null 2>&1; then
  for results in "$out"/*.json; do
    [ -f "$results" ] || continue
    "$top/tools/velmo-plot" "$results" >/dev/null || status=$?
  done
else
  echo "no figures: they need Python's matplotlib and numpy (bash tools/deps.sh --plot)"
fi
echo
echo "velmo exited with status $status; the output files are in $out:"
ls -1 "$out"
exit $status
