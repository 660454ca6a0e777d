#!/usr/bin/env bash
# The C++ sources (*.cpp, *.hpp; build folders left out) in the style of .clang-format.
#   tools/format.sh           formats every source in place
#   tools/format.sh --check   changes nothing: lists the sources that differ from the style and
#                             exits with status 1 when there is one
# clang-format (Debian's package, installed when missing) formats them; the style was measured
# with clang-format 14, and another major version may lay a few lines out differently.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
check=0
case ${1:-} in
  '') ;;
  --check) check=1 ;;
  *)
    echo "usage: tools/format.sh [--check]" >&2
    exit 2
    ;;
esac
command -v clang-format >/dev/null 2>&1 || bash "$top/tools/deps.sh" clang-format
cd "$top"
mapfile -d '' sources < <(find . \( -name '.?*' -o -name 'build*' \) -prune -o -type f \
  \( -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z)
if [ $check -eq 0 ]; then
  clang-format -i --style=file "${sources[@]}"
  exit 0
fi
differ=0
for f in "${sources[@]}"; do
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then
    echo "${f#./}"
    differ=$((differ + 1))
  fi
done
if [ $differ -gt 0 ]; then
  echo "tools/format.sh: $differ of ${#sources[@]} sources differ from .clang-format; tools/format.sh formats them" >&2
  exit 1
fi
