#!/usr/bin/env bash
# Builds fennrake.exe once more, from scratch, in another directory, for the reproducibility
# check: tests/resources/check-resources.sh compares it with the preset build.
#
#   tests/resources/rebuild.sh OUT_DIR [win32] [win64]     (default: both)
#
# Writes OUT_DIR/win32/fennrake.exe and OUT_DIR/win64/fennrake.exe; a directory there left by an
# earlier run is emptied first. Uses the host tools of build/native when it is there, as the
# presets do; else each build makes its own.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[[ $# -ge 1 ]] || { echo "usage: $0 OUT_DIR [win32] [win64]" >&2; exit 2; }
out=$1
shift
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(win32 win64)
host_tools=$repo/build/native/host-tools.cmake

for target in "${targets[@]}"; do
  case $target in
    win32) toolchain=toolchain-i686-w64-mingw32.cmake ;;
    win64) toolchain=toolchain-x86_64-w64-mingw32.cmake ;;
    *) echo "$0: unknown build $target (win32 or win64)" >&2; exit 2 ;;
  esac
  dir=$out/$target
  if [[ -e $dir && ! -f $dir/CMakeCache.txt ]]; then
    echo "$0: $dir exists and is not a build directory; not touching it" >&2
    exit 2
  fi
  rm -rf "$dir"
  cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DFENNRAKE_HOST_TOOLS="$host_tools" >/dev/null
  cmake --build "$dir" --target fennrake >/dev/null
  echo "$dir/fennrake.exe"
done
