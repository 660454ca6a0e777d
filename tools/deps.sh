#!/usr/bin/env bash
# Installs the build tools and libraries velmo needs when they are missing (Debian packages).
set -euo pipefail

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
# the validation report (validation/run_validation.py) runs on Debian's Python with matplotlib
/usr/bin/python3 -c 'import matplotlib' >/dev/null 2>&1 || need+=(python3 python3-matplotlib python3-numpy)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
# tools/velmo-plot runs on the same Python.
# The MPI build (VELMO_MPI) and its tests under mpirun.
dpkg -s libopenmpi-dev >/dev/null 2>&1 || need+=(libopenmpi-dev)
command -v mpirun >/dev/null 2>&1 || need+=(openmpi-bin)
for pkg in "$@"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done

if [ ${#need[@]} -gt 0 ]; then
  echo "velmo: installing ${need[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
