#!/usr/bin/env bash
# Configures and builds velmo in build/ (or the folder given) with the tests and the man page.
# Installs what that needs (tools/deps.sh), and OpenMPI only for an MPI build (-DVELMO_MPI=ON).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build}
shift || true
mpi=()
for arg in "$@"; do
  case $arg in -DVELMO_MPI=ON | -DVELMO_MPI=on | -DVELMO_MPI=1 | -DVELMO_MPI=TRUE) mpi=(--mpi) ;; esac
done
bash "$top/tools/deps.sh" ${mpi[@]+"${mpi[@]}"}
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dir" -j 2
