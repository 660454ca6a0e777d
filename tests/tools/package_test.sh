#!/usr/bin/env bash
# The Debian package: made by cpack from the build in a scratch folder of its own (mktemp -d),
# unpacked with dpkg-deb -x into a scratch root (no root rights needed), and there
#   - the package names the C++ runtime among its dependencies (dpkg-shlibdeps ran),
#   - usr/bin/velmo --version says what the built program says,
#   - an example deck of usr/share/doc/velmo/examples runs to status 0 and writes its .sho file,
#   - usr/share/man/man1/velmo.1.gz is the man page of the program: its options (from --help),
#     its exit statuses,
#   - usr/bin/velmo-plot finds its Python module (--help ends with status 0).
# package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 top=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmo-package-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# shellcheck source=installed_example.sh
source "$(dirname "$0")/installed_example.sh"
fail=0
complain() {
  echo "$*"
  fail=1
}

if ! (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg") \
  >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "cpack -G DEB failed"
  exit 1
fi
debs=("$scratch"/pkg/velmo_*.deb)
[ -f "${debs[0]}" ] || { ls -R "$scratch/pkg"; echo "no velmo_*.deb made"; exit 1; }
deb=${debs[0]}
root=$scratch/root
dpkg-deb -x "$deb" "$root"

depends=$(dpkg-deb -f "$deb" Depends)
case $depends in *libstdc++6*) ;; *) complain "Depends lacks the C++ runtime: '$depends'" ;; esac

expected=$("$build/velmo" --version)
got=$("$root/usr/bin/velmo" --version 2>&1) || complain "usr/bin/velmo --version failed: $got"
[ "$got" = "$expected" ] || complain "usr/bin/velmo --version says '$got', the built one '$expected'"

run_installed_example "$root/usr/bin/velmo" "$root/usr/share/doc/velmo" "$scratch"

man=$root/usr/share/man/man1/velmo.1.gz
if [ ! -f "$man" ]; then
  complain "no man page usr/share/man/man1/velmo.1.gz: $(dpkg-deb -c "$deb" | grep -i man)"
else
  page=$(gzip -dc "$man")
  for want in '.TH VELMO "1"' 'velmo \- intranuclear cascade' '\-\-threads' '\-\-check' \
    '.SH "EXIT STATUS"' '.SH FILES'; do
    case $page in *"$want"*) ;; *) complain "the man page lacks $want" ;; esac
  done
fi

plot=$("$root/usr/bin/velmo-plot" --help 2>&1) || complain "usr/bin/velmo-plot --help failed: $plot"

[ $fail -eq 0 ] && echo "package: $(basename "$deb") installs and runs"
exit $fail
