#!/usr/bin/env bash
# Packs the two Windows executables and the README into one zip.
#
#   packaging/make-windows-zip.sh [OUTPUT_ZIP [WIN32_DIR WIN64_DIR]]
#
# Takes fennrake.exe of WIN32_DIR and WIN64_DIR, build/win32 and build/win64 by default (build
# them first with scripts/build.sh native win32 win64). OUTPUT_ZIP defaults to
# build/fennrake-VERSION-windows.zip. Prints the zip's path. The time its entries carry is
# packaging/source-date-epoch.sh's: SOURCE_DATE_EPOCH, else the last commit's.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
version=$(sed -n 's/^project(fennrake VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[[ -n $version ]] || { echo "make-windows-zip.sh: no version in CMakeLists.txt" >&2; exit 1; }
zip=$(realpath -m "${1:-$repo/build/fennrake-$version-windows.zip}")
win32=${2:-$repo/build/win32} win64=${3:-$repo/build/win64}
for exe in "$win32/fennrake.exe" "$win64/fennrake.exe"; do
  [[ -f $exe ]] || { echo "make-windows-zip.sh: missing $exe" >&2; exit 1; }
done

epoch=$("$repo/packaging/source-date-epoch.sh")
top=fennrake-$version-windows
mkdir -p "$(dirname "$zip")"
rm -f "$zip"
# The same inputs give the same zip, whatever the umask, clock and time zone: directories 0755,
# the programs 0755, the README 0644, every entry stamped with the source's time in UTC, and no
# owner recorded.
/usr/bin/python3 - "$zip" "$epoch" "$top" "$repo/README.md" "$win32/fennrake.exe" \
  "$win64/fennrake.exe" <<'PY'
import sys, time, zipfile

zip_path, epoch, top, readme, win32, win64 = sys.argv[1:]
stamp = time.gmtime(max(int(epoch), 315532800))[:6]  # a zip's time starts at 1980

def entry(name, mode):
    info = zipfile.ZipInfo(name, stamp)
    info.create_system = 3  # Unix: the mode is in the upper half
    info.external_attr = mode << 16 | (0x10 if name.endswith("/") else 0)
    return info

with zipfile.ZipFile(zip_path, "w") as out:
    for directory in (top + "/", top + "/win32/", top + "/win64/"):
        out.writestr(entry(directory, 0o40755), b"")
    for name, source, mode in ((top + "/README.md", readme, 0o100644),
                               (top + "/win32/fennrake.exe", win32, 0o100755),
                               (top + "/win64/fennrake.exe", win64, 0o100755)):
        with open(source, "rb") as f:
            out.writestr(entry(name, mode), f.read(), zipfile.ZIP_DEFLATED, 9)
PY
echo "$zip"
