#!/usr/bin/env bash
# Builds velmo and runs the whole test suite: once as built for use, once built with MPI (its job
# tests under mpirun with two ranks), and once more built with AddressSanitizer and
# UndefinedBehaviorSanitizer; then the tests of the parallel mode's threads and of a job's ranks
# under ThreadSanitizer.  Every build treats warnings as errors, and the sources must be in the
# style of .clang-format (tools/format.sh --check) first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# The tests also run the plot tool, the Python module and the validation report, and mpirun.
bash "$top/tools/deps.sh" --plot --mpi
bash "$top/tools/format.sh" --check
bash "$top/tools/build.sh" "$top/build" -DVELMO_WERROR=ON
(cd "$top/build" && ctest --output-on-failure -j 2 --timeout 600)
echo "velmo: the test suite again in the MPI build, with the job tests under mpirun"
bash "$top/tools/build.sh" "$top/build-mpi" -DVELMO_MPI=ON -DVELMO_WERROR=ON
(cd "$top/build-mpi" && ctest --output-on-failure -j 2 --timeout 600)
echo "velmo: the test suite again under AddressSanitizer and UndefinedBehaviorSanitizer"
bash "$top/tools/build.sh" "$top/build-sanitize" -DVELMO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DVELMO_WERROR=ON
(cd "$top/build-sanitize" && ctest --output-on-failure -j 2 --timeout 1800)
echo "velmo: the tests of the parallel mode under ThreadSanitizer"
bash "$top/tools/build.sh" "$top/build-tsan" -DVELMO_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMO_WERROR=ON
(cd "$top/build-tsan" && TSAN_OPTIONS=halt_on_error=1 \
  ctest --output-on-failure -j 2 --timeout 1800 -R '^(Job|ParallelMode)\.')
