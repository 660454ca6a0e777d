#!/usr/bin/env bash
# tools/velmo-plot on a small two-task run: every expected figure exists, in both formats, and is
# not empty.   velmo_plot_test.sh VELMO_BINARY SOURCE_DIR
set -euo pipefail
velmo=$1
top=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/velmo-plot-test-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cat > "$dir/velmo.dat" <<'DECK'
plot
p + Fe-56 at 30 and 62 MeV, spectra, windows, residual library
1 1 0 0 1 10
N  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0
    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0 100.0
P  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0
    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0 100.0
0.05 8.0 0.2 4 1
300
2 26.0 56.0
30.0
62.0
DECK
(cd "$dir" && "$velmo" >/dev/null)
"$top/tools/velmo-plot" "$dir/plot    .json" >"$dir/list"
expected=()
for t0 in 30MeV 62MeV; do
  for p in n p; do
    expected+=("spectra_${p}_$t0" "ddx_${p}_$t0" "angular_${p}_$t0")
  done
  expected+=("recoil_$t0" "residuals_$t0")
done
expected+=(excitation excitation_residuals)
fail=0
for name in "${expected[@]}"; do
  for ext in png svg; do
    file="$dir/plot_$name.$ext"
    if [ ! -s "$file" ]; then
      echo "missing or empty: plot_$name.$ext"
      fail=1
    fi
  done
done
written=$(wc -l <"$dir/list")
if [ "$written" -ne $((2 * ${#expected[@]})) ]; then
  echo "velmo-plot wrote $written files, expected $((2 * ${#expected[@]})):"
  cat "$dir/list"
  fail=1
fi
[ $fail -eq 0 ] && echo "velmo-plot: all ${#expected[@]} figures written in PNG and SVG"

# A run killed in its second task's rewrite: the document holds the first task and says
# "running", the journal holds both; the figures are those of both tasks.
mkdir "$dir/killed"
/usr/bin/python3 - "$dir/plot    .json" "$dir/killed/plot    .json" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
with open(sys.argv[2] + "l", "w", encoding="utf-8") as f:
    for task in doc["tasks"]:
        f.write(json.dumps(task) + "\n")
    f.write('{"cut short')
doc["run"]["ending"] = {"status": "running"}
doc["tasks"] = doc["tasks"][:1]
json.dump(doc, open(sys.argv[2], "w", encoding="utf-8"))
PY
"$top/tools/velmo-plot" --format png "$dir/killed/plot    .json" >"$dir/killed-list"
if [ ! -s "$dir/killed/plot_spectra_n_62MeV.png" ] || [ ! -s "$dir/killed/plot_excitation.png" ]; then
  echo "velmo-plot did not read the tasks of the journal of a run that has not ended:"
  cat "$dir/killed-list"
  fail=1
fi
exit $fail
