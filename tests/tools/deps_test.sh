#!/usr/bin/env bash
# tools/deps.sh with apt-get (and sudo) replaced by a stub that notes its calls, and dpkg-query and
# dpkg by stubs that know two made-up packages, one removed with its configuration files left and
# one never installed, as the real ones answer for such packages (every other question goes to the
# real ones).  Each case in a scratch folder of
# its own: on this machine, which has every package velmo needs (tools/build.sh installed them),
#   no argument                  no apt-get call at all
#   a package that is installed  no apt-get call
#   the two made-up packages     one update, then one install of exactly those two, once each
#   OpenMPI made absent          no apt-get call without --mpi (a plain build needs no MPI); with
#                                --mpi one install of libopenmpi-dev
# deps_test.sh SOURCE_DIR
set -euo pipefail
top=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmo-deps-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
stubs=$scratch/stubs
mkdir "$stubs"
cat >"$stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$VELMO_APT_LOG"
STUB
cat >"$stubs/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
# mpirun is there, as on a machine with OpenMPI's programs: the cases do not depend on this one's.
cat >"$stubs/mpirun" <<'STUB'
#!/usr/bin/env bash
exit 0
STUB
real_query=$(command -v dpkg-query)
cat >"$stubs/dpkg-query" <<STUB
#!/usr/bin/env bash
case "\${*: -1}" in
  libopenmpi-dev) [ -n "\${VELMO_NO_OPENMPI:-}" ] && exit 1 || exec "$real_query" "\$@" ;;
  velmo-made-up-removed) printf 'config-files' ;;
  velmo-made-up-absent) echo "dpkg-query: no packages found matching \${*: -1}" >&2; exit 1 ;;
  *) exec "$real_query" "\$@" ;;
esac
STUB
real_dpkg=$(command -v dpkg)
cat >"$stubs/dpkg" <<STUB
#!/usr/bin/env bash
case "\${*: -1}" in
  velmo-made-up-removed) printf 'Package: %s\nStatus: deinstall ok config-files\n' "\${*: -1}" ;;
  velmo-made-up-absent) echo "dpkg-query: package '\${*: -1}' is not installed" >&2; exit 1 ;;
  *) exec "$real_dpkg" "\$@" ;;
esac
STUB
chmod +x "$stubs"/*

fail=0
# run CASE EXPECTED_CALLS ARGS...: the apt-get calls of tools/deps.sh ARGS, one a line.
run() {
  local name=$1 expected=$2
  shift 2
  local log=$scratch/$name.log
  : >"$log"
  if ! PATH="$stubs:$PATH" VELMO_APT_LOG="$log" bash "$top/tools/deps.sh" "$@" >"$scratch/$name.out" 2>&1; then
    echo "$name: tools/deps.sh failed: $(cat "$scratch/$name.out")"
    fail=1
  fi
  if [ "$(cat "$log")" != "$expected" ]; then
    printf '%s: apt-get calls\n%s\nexpected\n%s\n' "$name" "$(cat "$log")" "$expected"
    fail=1
  fi
}
run everything-there ""
run installed-argument "" cmake
run missing-arguments "apt-get update -qq
apt-get install -y -qq velmo-made-up-removed velmo-made-up-absent" \
  velmo-made-up-removed cmake velmo-made-up-absent velmo-made-up-removed
export VELMO_NO_OPENMPI=1
run no-mpi-asked ""
run mpi-asked "apt-get update -qq
apt-get install -y -qq libopenmpi-dev" --mpi
[ $fail -eq 0 ] && echo "tools/deps.sh installs only what is missing"
exit $fail
