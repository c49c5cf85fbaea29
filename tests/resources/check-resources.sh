#!/usr/bin/env bash
# Static checks of a built fennrake.exe: its resources, its imports, its hardening flags and the
# Windows versions it runs on (windows_versions.py).
#
#   tests/resources/check-resources.sh EXE ARCH [SECOND_EXE]
#
# ARCH is i686 or x86_64. SECOND_EXE, when given, is the same program built again from the same
# sources in another directory (tests/resources/rebuild.sh); it must be byte-identical.
# Prints "PASS name" / "FAIL name: why" lines and "N passed, N failed"; exits 1 on a failure.
# Needs icoutils (wrestool), binutils-mingw-w64 (objdump) and python3.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
decode=(/usr/bin/python3 "$here/decode_resources.py")

if [[ $# -lt 2 || $# -gt 3 ]]; then
  echo "usage: $0 EXE i686|x86_64 [SECOND_EXE]" >&2
  exit 2
fi
exe=$1 arch=$2 second=${3:-}
case $arch in
  i686) objdump=i686-w64-mingw32-objdump format=pei-i386 ;;
  x86_64) objdump=x86_64-w64-mingw32-objdump format=pei-x86-64 ;;
  *) echo "$0: ARCH must be i686 or x86_64, not $arch" >&2; exit 2 ;;
esac
[[ -f $exe ]] || { echo "$0: no such file: $exe" >&2; exit 2; }
for tool in wrestool "$objdump" /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "$0: $tool not found" >&2; exit 2; }
done

source "$here/../../scripts/lib.sh"
# check NAME EXPECTED ACTUAL: passes when the two texts are equal, else shows the difference.
check() {
  if [[ $2 == "$3" ]]; then
    pass "$1"
  else
    fail "$1" "expected (-) and found (+):"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | grep '^[<>]' | sed 's/^</  -/; s/^>/  +/'
  fi
}

temp_dir work check-resources
name=$(basename "$exe")
headers=$("$objdump" -p "$exe" 2>&1)
label="$arch $name"

# ---- the file ----
check "$label: file format" "$format" \
  "$("$objdump" -f "$exe" | sed -n 's/.*file format \(.*\)$/\1/p')"

# ---- resources: exactly the icon group, its images, the version record, the manifest ----
listing=$(wrestool -l "$exe" 2>&1 | sed -n 's/^--type=\([0-9]*\) --name=\([^ ]*\) .*/\1 \2/p')
expected_listing=$(for i in $(seq 1 14); do echo "3 $i"; done
  echo "14 'MAINICON'"; echo "16 1"; echo "24 1")
check "$label: resource list" "$expected_listing" "$(sort -k1,1n -k2,2V <<<"$listing")"

wrestool -x --raw -o "$work" "$exe" 2>/dev/null
group=$work/${name}_14_MAINICON.ico
if [[ -f $group ]]; then
  icons=$("${decode[@]}" icons "$group" "$work/${name}_3_{id}" 2>/dev/null)
  check "$label: icon group MAINICON" "256x256 1-bit dib
48x48 1-bit dib
32x32 1-bit dib
16x16 1-bit dib
48x48 4-bit dib
32x32 4-bit dib
16x16 4-bit dib
48x48 8-bit dib
32x32 8-bit dib
16x16 8-bit dib
256x256 32-bit png
48x48 32-bit dib
32x32 32-bit dib
16x16 32-bit dib" "$icons"
else
  fail "$label: icon group MAINICON" "no RT_GROUP_ICON named MAINICON"
fi

if [[ -f $work/${name}_16_1 ]]; then
  check "$label: version record" 'FILEVERSION 1,4,2018,0
PRODUCTVERSION 1,4,2018,0
FILEFLAGSMASK 0x3f
FILEFLAGS 0x0
FILEOS 0x0
FILETYPE 0x0
FILESUBTYPE 0x0
FILEDATEMS 0x0
FILEDATELS 0x0
StringFileInfo 040904E4
  "Comments" = "Fennrake III"
  "CompanyName" = "Fennrake Soft"
  "FileDescription" = ""
  "FileVersion" = "3"
  "InternalName" = ""
  "LegalCopyright" = "Copyright (C) 1994 Fennrake Soft"
  "LegalTrademarks" = ""
  "OriginalFilename" = ""
  "ProductName" = "Fennrake III"
  "ProductVersion" = "1.4.2018"
VarFileInfo Translation 0x0409,1252' "$("${decode[@]}" version "$work/${name}_16_1")"
else
  fail "$label: version record" "no RT_VERSION 1"
fi

if [[ -f $work/${name}_24_1 ]]; then
  # No dpiAware/dpiAwareness element may appear: the decoder would list it.
  check "$label: manifest" 'assembly urn:schemas-microsoft-com:asm.v1 manifestVersion=1.0
own assemblyIdentity name=FennrakeSoft.FennrakeIII type=win32 version=1.4.2018.0
dependency assemblyIdentity language=* name=Microsoft.Windows.Common-Controls processorArchitecture=* publicKeyToken=6595b64144ccf1df type=win32 version=6.0.0.0
requestedExecutionLevel level=asInvoker uiAccess=false
supportedOS Id={35138b9a-5d96-4fbd-8e2d-a2440225f93a}
supportedOS Id={4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}
supportedOS Id={1f676c76-80e1-4239-95bb-83d0f6d0da78}
supportedOS Id={8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' \
    "$("${decode[@]}" manifest "$work/${name}_24_1")"
else
  fail "$label: manifest" "no RT_MANIFEST 1"
fi

# ---- imports: system DLLs that are always loaded from the system, nothing else ----
check "$label: imported DLLs" "advapi32.dll
gdi32.dll
kernel32.dll
msvcrt.dll
user32.dll" "$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort)"
# ---- the Windows it runs on: the headers' versions, each import and each name loaded later ----
tally "$label: Windows versions" /usr/bin/python3 "$here/windows_versions.py" "$exe" "$arch" \
  "$here/../.."

# ---- hardening ----
characteristics=$(sed -n 's/^DllCharacteristics\s*//p' <<<"$headers")
flags=$(awk '/^DllCharacteristics/ {on = 1; next} on && /^\t\t/ {print $1; next} {on = 0}' \
  <<<"$headers" | sort | tr '\n' ' ')
if [[ $arch == x86_64 ]]; then
  check "$label: DllCharacteristics $characteristics" "DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT " \
    "$flags"
else
  check "$label: DllCharacteristics $characteristics" "DYNAMIC_BASE NO_SEH NX_COMPAT " "$flags"
fi
# The stack protector's runtime (GCC's libssp, linked in) draws its guard from the system's
# random numbers as the program starts: linked only where protected code uses the guard.
if grep -q "CryptGenRandom" <<<"$headers"; then
  pass "$label: stack protector (its guard drawn at start)"
else
  fail "$label: stack protector" "no CryptGenRandom import: libssp's guard is not linked"
fi
# ASLR needs the base relocations: a .reloc section, a non-empty directory entry, and no
# IMAGE_FILE_RELOCS_STRIPPED (0x0001) in the file characteristics.
reloc_size=$(sed -n 's/^Entry 5 [0-9a-fA-F]* \([0-9a-fA-F]*\) Base Relocation Directory.*/\1/p' \
  <<<"$headers")
file_characteristics=$(sed -n 's/^Characteristics 0x\([0-9a-fA-F]*\)$/\1/p' <<<"$headers")
if ! "$objdump" -h "$exe" | grep -q ' \.reloc '; then
  fail "$label: base relocations" "no .reloc section"
elif [[ -z $reloc_size || $((16#$reloc_size)) -eq 0 ]]; then
  fail "$label: base relocations" "the Base Relocation Directory is empty"
elif (( 16#${file_characteristics:-1} & 1 )); then
  fail "$label: base relocations" "IMAGE_FILE_RELOCS_STRIPPED is set"
else
  pass "$label: base relocations ($((16#$reloc_size)) bytes)"
fi

# ---- reproducible ----
check "$label: no link time stamp" "Thu Jan  1 00:00:00 1970" \
  "$(sed -n 's/^Time\/Date\s*//p' <<<"$headers")"
repo=$(cd "$here/../.." && pwd)
exe_dir=$(cd "$(dirname "$exe")" && pwd)
leaked=$(grep -a -o -F -e "$repo" -e "$exe_dir" "$exe" | sort -u | tr '\n' ' ')
if [[ -z $leaked ]]; then
  pass "$label: no build paths inside"
else
  fail "$label: no build paths inside" "found $leaked"
fi
if [[ -n $second ]]; then
  if [[ ! -f $second ]]; then
    fail "$label: reproducible build" "no second build at $second"
  elif cmp -s "$exe" "$second"; then
    pass "$label: reproducible build (identical to $second)"
  else
    fail "$label: reproducible build" "$second differs: $(cmp "$exe" "$second" 2>&1 | head -1)"
  fi
fi

summary
