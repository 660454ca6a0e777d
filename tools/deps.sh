#!/usr/bin/env bash
# Installs the build tools and libraries velmo needs, and the Debian packages named as arguments,
# when they are missing: each is looked for first (command -v, its header, dpkg-query), so that a
# machine that has them all runs no apt-get at all.
set -euo pipefail

need=()
want() {
  local pkg
  for pkg in "$@"; do
    case " ${need[*]} " in *" $pkg "*) ;; *) need+=("$pkg") ;; esac
  done
}
# Installed, not merely known to dpkg (a removed package whose configuration files are left is not).
installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

command -v cmake >/dev/null 2>&1 || want cmake
command -v g++ >/dev/null 2>&1 || want g++
command -v ninja >/dev/null 2>&1 || want ninja-build
[ -f /usr/include/gtest/gtest.h ] || want libgtest-dev
[ -f /usr/include/CLI/CLI.hpp ] || want libcli11-dev
# the validation report (validation/run_validation.py) runs on Debian's Python with matplotlib
/usr/bin/python3 -c 'import matplotlib, numpy' >/dev/null 2>&1 ||
  want python3 python3-matplotlib python3-numpy
[ -f /usr/include/nlohmann/json.hpp ] || want nlohmann-json3-dev
# tools/velmo-plot runs on the same Python.
# The MPI build (VELMO_MPI) and its tests under mpirun.
installed libopenmpi-dev || want libopenmpi-dev
command -v mpirun >/dev/null 2>&1 || want openmpi-bin
for pkg in "$@"; do
  installed "$pkg" || want "$pkg"
done

if [ ${#need[@]} -gt 0 ]; then
  echo "velmo: installing ${need[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
