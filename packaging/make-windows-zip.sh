#!/usr/bin/env bash
# Packs the two Windows executables and the README into one zip.
#
#   packaging/make-windows-zip.sh [OUTPUT_ZIP]
#
# Takes build/win32/fennrake.exe and build/win64/fennrake.exe (build them first with
# scripts/build.sh native win32 win64). OUTPUT_ZIP defaults to build/fennrake-VERSION-windows.zip.
# Prints the zip's path.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
version=$(sed -n 's/^project(fennrake VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[[ -n $version ]] || { echo "make-windows-zip.sh: no version in CMakeLists.txt" >&2; exit 1; }
zip=$(realpath -m "${1:-$repo/build/fennrake-$version-windows.zip}")
for arch in win32 win64; do
  [[ -f $repo/build/$arch/fennrake.exe ]] ||
    { echo "make-windows-zip.sh: missing build/$arch/fennrake.exe" >&2; exit 1; }
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top=fennrake-$version-windows
mkdir -p "$stage/$top/win32" "$stage/$top/win64"
cp "$repo/build/win32/fennrake.exe" "$stage/$top/win32/"
cp "$repo/build/win64/fennrake.exe" "$stage/$top/win64/"
cp "$repo/README.md" "$stage/$top/"
mkdir -p "$(dirname "$zip")"
rm -f "$zip"
# Fixed time stamps: the same inputs give the same zip.
(cd "$stage" && cmake -E tar cf "$zip" --format=zip --mtime="2018-04-01 00:00:00 UTC" \
  "$top/README.md" "$top/win32/fennrake.exe" "$top/win64/fennrake.exe")
echo "$zip"
