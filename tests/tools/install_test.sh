#!/usr/bin/env bash
# The build installed into a scratch prefix of its own (mktemp -d), then one check:
#   Layout       the program and the plot tool in bin/, executable; the README, the documents of
#                docs/ and the example decks in share/doc/velmo, the same as in the source tree,
#                and every relative link of the installed documents leads to an installed file
#   Version      the installed velmo --version ends with status 0 and says what the built one says
#   ExampleDeck  an installed example deck, copied into a scratch folder, run by the installed
#                velmo: status 0 and the job's .sho file written
# install_test.sh CHECK CMAKE BUILD_DIR SOURCE_DIR BUILT_VELMO
set -euo pipefail
check=$1 cmake=$2 build=$3 top=$4 built=$5
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmo-install-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  echo "cmake --install failed"
  exit 1
fi
doc=$prefix/share/doc/velmo
# shellcheck source=installed_example.sh
source "$(dirname "$0")/installed_example.sh"
fail=0
complain() {
  echo "$*"
  fail=1
}

case $check in
  Layout)
    for tool in velmo velmo-plot; do
      [ -f "$prefix/bin/$tool" ] && [ -x "$prefix/bin/$tool" ] ||
        complain "not installed as an executable: bin/$tool"
    done
    cmp -s "$top/tools/velmo-plot" "$prefix/bin/velmo-plot" || complain "bin/velmo-plot differs"
    sources=(README.md)
    for f in "$top"/docs/*.md "$top"/examples/*/velmo.dat; do sources+=("${f#"$top"/}"); done
    for f in "${sources[@]}"; do
      if [ ! -f "$doc/$f" ]; then
        complain "not installed: share/doc/velmo/$f"
      elif ! cmp -s "$top/$f" "$doc/$f"; then
        complain "differs from the source: share/doc/velmo/$f"
      fi
    done
    # Links such as (docs/results.md) or (validation/production.png), relative to the document.
    for f in "$doc"/README.md "$doc"/docs/*.md; do
      [ -f "$f" ] || continue
      while IFS= read -r link; do
        case $link in http:* | https:* | mailto:* | '#'*) continue ;; esac
        [ -e "$(dirname "$f")/${link%%#*}" ] ||
          complain "${f#"$doc"/} links to $link, which is not installed"
      done < <(grep -o '](\([^)]*\))' "$f" | sed 's/^](\(.*\))$/\1/')
    done
    ;;
  Version)
    if ! installed=$("$prefix/bin/velmo" --version 2>&1); then
      complain "the installed velmo --version failed: $installed"
    fi
    expected=$("$built" --version)
    [ "$installed" = "$expected" ] ||
      complain "the installed velmo --version says '$installed', the built one '$expected'"
    ;;
  ExampleDeck)
    run_installed_example "$prefix/bin/velmo" "$doc" "$scratch"
    ;;
  *)
    echo "unknown check $check"
    exit 2
    ;;
esac
[ $fail -eq 0 ] && echo "install: $check fine"
exit $fail
