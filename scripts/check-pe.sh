#!/usr/bin/env bash
# Static checks of a built Windows executable: machine, GUI subsystem, imported DLLs.
#
#   scripts/check-pe.sh EXE ARCH      ARCH: i686 or x86_64
#
# Prints "PASS ..." / "FAIL ..." per check and "N passed, N failed"; exits 1 on a failure,
# 2 on bad arguments or a missing tool.
set -u

usage() { echo "usage: check-pe.sh EXE i686|x86_64" >&2; exit 2; }
[[ $# -eq 2 ]] || usage
exe=$1 arch=$2
case $arch in
  i686)
    objdump=i686-w64-mingw32-objdump file_kind='PE32 executable' file_machine='Intel 80386'
    objdump_format='pei-i386' ;;
  x86_64)
    objdump=x86_64-w64-mingw32-objdump file_kind='PE32+ executable' file_machine='x86-64'
    objdump_format='pei-x86-64' ;;
  *) usage ;;
esac
allowed_dlls=(kernel32.dll user32.dll gdi32.dll msvcrt.dll advapi32.dll)

for tool in "$objdump" file; do
  command -v "$tool" >/dev/null || { echo "check-pe.sh: $tool not found" >&2; exit 2; }
done

passed=0 failed=0
pass() { echo "PASS $*"; passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
finish() { echo "$passed passed, $failed failed"; [[ $failed -eq 0 ]]; exit $?; }

if [[ ! -f $exe ]]; then
  fail "exists: no file $exe"
  finish
fi
headers_ok=1
headers=$("$objdump" -p "$exe" 2>&1) || headers_ok=

# `file` says e.g. "PE32 executable (GUI) Intel 80386, for MS Windows"; PE32+ is the 64-bit one.
description=$(file -b "$exe")
format=
if [[ -n $headers_ok ]]; then
  format=$(sed -n 's/^.*:[[:space:]]*file format \([^ ]*\)$/\1/p' <<<"$headers" | head -n1)
fi
if [[ $description == "$file_kind "* && $description == *"$file_machine"* &&
      $format == "$objdump_format" ]]; then
  pass "machine $arch: $description; $format"
else
  fail "machine $arch: want \"$file_kind ... $file_machine\" and $objdump_format, got" \
    "\"$description\" and ${format:-no format}"
fi
if [[ -z $headers_ok ]]; then
  fail "headers: $objdump -p: $(head -n1 <<<"$headers")"
  finish
fi

subsystem=$(awk '$1 == "Subsystem" { print $2 + 0, $3, $4; exit }' <<<"$headers")
if [[ ${subsystem%% *} == 2 ]]; then
  pass "subsystem Windows GUI (2)"
else
  fail "subsystem: want 2 (Windows GUI), got ${subsystem:-none}"
fi

mapfile -t dlls < <(awk '/DLL Name:/ { print $3 }' <<<"$headers")
unexpected=()
for dll in "${dlls[@]}"; do
  lower=${dll,,}
  ok=
  for allowed in "${allowed_dlls[@]}"; do [[ $lower == "$allowed" ]] && ok=1; done
  [[ -n $ok ]] || unexpected+=("$dll")
done
if [[ ${#dlls[@]} -eq 0 ]]; then
  fail "imports: no import table found"
elif [[ ${#unexpected[@]} -eq 0 ]]; then
  pass "imports only allowed DLLs: ${dlls[*]}"
else
  fail "imports: ${unexpected[*]} not in the allowed list (${allowed_dlls[*]})"
fi

finish
