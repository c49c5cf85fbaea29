#!/usr/bin/env bash
# The reproducibility check: builds the programs from scratch twice, in two folders, once under
# umask 022 in UTC and once under umask 077 in a time zone 14 hours ahead, with no
# SOURCE_DATE_EPOCH (the packages take the last commit's time), packs the .deb and the Windows
# zip of each, and compares the two of each kind byte for byte; diffoscope says how two that
# differ differ. lintian checks the .deb built under umask 077. The executables of the second
# build are compared with the preset builds by tests/resources/check-resources.sh.
#
#   tests/resources/rebuild.sh OUT_DIR
#
# Writes the umask 077 build to OUT_DIR/native, OUT_DIR/win32 and OUT_DIR/win64, its packages to
# OUT_DIR/packages; the umask 022 build likewise under OUT_DIR/umask-022. An OUT_DIR left by an
# earlier run is emptied first. Prints "PASS name" / "FAIL name: why" lines and "N passed,
# N failed"; exits 1 on a failure.
set -uo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[[ $# -eq 1 ]] || { echo "usage: $0 OUT_DIR" >&2; exit 2; }
out=$(realpath -m "$1")
source "$repo/scripts/lib.sh"

marker=.fennrake-rebuild
if [[ -e $out && ! -f $out/$marker ]]; then
  echo "$0: $out exists and is not an earlier run's; not touching it" >&2
  exit 2
fi
rm -rf "$out"
mkdir -p "$out" && touch "$out/$marker" || exit 2
version=$(sed -n 's/^project(fennrake VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
deb=packages/fennrake_${version}_amd64.deb zip=packages/fennrake-$version-windows.zip

# build_all DIR: the package's inputs of a native build, both Windows programs (with the native
# build's formc), then the .deb and the zip in DIR/packages.
build_all() {
  local dir=$1 preset toolchain
  for preset in native win32 win64; do
    case $preset in
      native) toolchain=() ;;
      win32) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-i686-w64-mingw32.cmake") ;;
      win64) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-x86_64-w64-mingw32.cmake") ;;
    esac
    cmake -S "$repo" -B "$dir/$preset" -G Ninja -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" \
      -DFENNRAKE_HOST_TOOLS="$dir/native/host-tools.cmake" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON ||
      return
    if [[ $preset == native ]]; then
      cmake --build "$dir/native" --target package_inputs || return
    else
      cmake --build "$dir/$preset" --target fennrake || return
    fi
  done
  (cd "$dir" && cpack --config "$dir/native/CPackConfig.cmake" -B "$dir/packages") || return
  "$repo/packaging/make-windows-zip.sh" "$dir/$zip" "$dir/win32" "$dir/win64"
}

# The two builds side by side, each in its own umask and time zone (POSIX zones: no tzdata
# needed).
first=$out/umask-022 second=$out
(umask 022 && export TZ=UTC0 && build_all "$first") >"$out/umask-022.log" 2>&1 &
first_pid=$!
(umask 077 && export TZ=KIR-14 && build_all "$second") >"$out/umask-077.log" 2>&1 &
second_pid=$!
wait "$first_pid" && first_ok=1 || first_ok=
wait "$second_pid" && second_ok=1 || second_ok=
for build in "umask 022, UTC:$first_ok:umask-022.log" "umask 077, UTC+14:$second_ok:umask-077.log"; do
  IFS=: read -r what ok log <<<"$build"
  [[ -n $ok ]] && pass "build and pack under $what" ||
    fail "build and pack under $what" "$(tail -n 15 "$out/$log")"
done
[[ -n $first_ok && -n $second_ok ]] || { summary; exit 1; }

# same NAME PATH: the two builds' PATH are the same bytes; else diffoscope's account of them.
same() {
  local name=$1 a=$first/$2 b=$second/$2
  if cmp -s "$a" "$b"; then
    pass "$name: identical from both builds ($(stat -c %s "$a") bytes)"
    return
  fi
  fail "$name: identical from both builds" "$(cmp "$a" "$b" 2>&1 | head -n 1)"
  if command -v diffoscope >/dev/null; then
    echo "  diffoscope $2 (umask 022, UTC) against (umask 077, UTC+14):"
    timeout 300 diffoscope --no-progress --text - "$a" "$b" 2>&1 | head -n 200 | sed 's/^/    /'
  else
    echo "  diffoscope is not installed (scripts/install-deps.sh --test-command)"
  fi
}
same "the .deb" "$deb"
same "the Windows zip" "$zip"

# Built where nothing grants more than the owner, the package still installs for everyone.
lintian_check "lintian: the .deb built under umask 077, no error, no warning" "$second/$deb"

summary
