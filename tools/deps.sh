#!/usr/bin/env bash
# Installs what velmo needs, when it is missing: each package is looked for first (command -v, its
# header, dpkg-query), so that a machine that has them all runs no apt-get at all.
#   tools/deps.sh [--mpi] [--plot] [PACKAGE...]
# Without options: what building the program, its tests and its man page needs (cmake, g++, ninja,
# GoogleTest, CLI11, nlohmann/json, help2man); running the program needs nothing more.
#   --mpi    the MPI build (VELMO_MPI) and its tests under mpirun: OpenMPI
#   --plot   tools/velmo-plot, the Python module, the validation report and the tests that run them:
#            Debian's Python 3 with numpy and matplotlib
# and any Debian package named.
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

mpi=0 plot=0 packages=()
for arg in "$@"; do
  case $arg in
    --mpi) mpi=1 ;;
    --plot) plot=1 ;;
    -*) echo "tools/deps.sh: unknown option $arg (--mpi, --plot or Debian package names)" >&2; exit 64 ;;
    *) packages+=("$arg") ;;
  esac
done

command -v cmake >/dev/null 2>&1 || want cmake
command -v g++ >/dev/null 2>&1 || want g++
command -v ninja >/dev/null 2>&1 || want ninja-build
[ -f /usr/include/gtest/gtest.h ] || want libgtest-dev
[ -f /usr/include/CLI/CLI.hpp ] || want libcli11-dev
[ -f /usr/include/nlohmann/json.hpp ] || want nlohmann-json3-dev
# The man page velmo.1 is made from velmo --help at build time.
command -v help2man >/dev/null 2>&1 || want help2man
if [ $plot -eq 1 ]; then
  /usr/bin/python3 -c 'import matplotlib, numpy' >/dev/null 2>&1 ||
    want python3 python3-matplotlib python3-numpy
fi
if [ $mpi -eq 1 ]; then
  installed libopenmpi-dev || want libopenmpi-dev
  command -v mpirun >/dev/null 2>&1 || want openmpi-bin
fi
for pkg in ${packages[@]+"${packages[@]}"}; do
  installed "$pkg" || want "$pkg"
done

if [ ${#need[@]} -gt 0 ]; then
  echo "velmo: installing ${need[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
