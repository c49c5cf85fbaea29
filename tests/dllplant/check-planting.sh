#!/usr/bin/env bash
# DLL planting check under Wine: a DLL of ours planted beside fennrake.exe under the names of
# DLLs loaded at run time must never be loaded, while the program does load uxtheme.dll itself
# (from the system folder) and a naive bare-name load of ours does pick up the planted one.
#
#   tests/dllplant/check-planting.sh BUILD_DIR
#
# BUILD_DIR is an x86_64 or an i686 build: fennrake.exe and tests/dllplant/{plant.dll,
# plant-driver.exe, naive-loader.exe}; an i686 build runs under wine32 (qemu-i386, see
# tests/i686/setup.sh). Runs in the caller's Wine session when WINEPREFIX and DISPLAY are set
# (see scripts/wine-session.sh), else starts one. Prints "PASS name" / "FAIL name: why" lines,
# each name starting with the Wine that ran it, and "N passed, N failed"; exits 1 on a failure.
#
# Planted names: uxtheme.dll and msimg32.dll (the program loads them), dwmapi.dll and comctl32.dll
# (nothing loads them today). Not planted: version.dll, which Wine's own start-up looks for in the
# program's folder before any of the program's code runs.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[[ $# -eq 1 ]] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd) || exit 2
exe=$build/fennrake.exe
plant=$build/tests/dllplant/plant.dll
driver=$build/tests/dllplant/plant-driver.exe
naive=$build/tests/dllplant/naive-loader.exe
for file in "$exe" "$plant" "$driver" "$naive"; do
  [[ -f $file ]] || { echo "$0: missing $file" >&2; exit 2; }
done
planted=(uxtheme msimg32 dwmapi comctl32)

source "$repo/scripts/wine-session.sh"
if [[ -z ${WINEPREFIX:-} || -z ${DISPLAY:-} ]]; then
  wine_session_start || exit 2
fi

case $(x86_64-w64-mingw32-objdump -f "$exe") in
  *pei-i386*) CHECK_PREFIX="wine32: " ;;
  *) CHECK_PREFIX="wine64: " ;;
esac

temp_dir work dllplant
app=$work/app marks=$work/marks
mkdir -p "$app" "$marks"
cp "$exe" "$naive" "$app/"
for name in "${planted[@]}"; do cp "$plant" "$app/$name.dll"; done

# The planted names load native-first, so Wine takes a file it finds before its own DLL.
overrides="$(IFS=,; echo "${planted[*]}")=n,b;mscoree,mshtml="
export FENNRAKE_PLANT_MARKS
FENNRAKE_PLANT_MARKS=$(wine_path "$marks")
# Relay tracing of these calls shows who asks for which DLL with which flags.
relayed=()
for function in LoadLibraryExW LoadLibraryW SetDefaultDllDirectories; do
  relayed+=("kernel32.$function" "kernelbase.$function")
done
"$WINE64" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /f /d "$(IFS=';'; echo "${relayed[*]}")" \
  >/dev/null 2>&1 || { echo "$0: cannot set RelayInclude in $WINEPREFIX" >&2; exit 2; }

# ---- the program, with the planted DLLs beside it ----
WINEDLLOVERRIDES=$overrides WINEDEBUG=+pid,+loaddll,+relay \
  "$WINE64" "$driver" "$(wine_path "$app/fennrake.exe")" "$(layout .title)" 2000 \
  >"$work/driver.out" 2>"$work/trace.log"
status=$?
if [[ $status -eq 0 ]] && tr -d '\r' <"$work/driver.out" | grep -qx 'exit 0'; then
  pass "planted: fennrake.exe showed its window and ended on WM_CLOSE"
else
  fail "planted: fennrake.exe showed its window and ended on WM_CLOSE" \
    "driver status $status, $(tr -d '\r' <"$work/driver.out" | grep '^exit' || echo 'no exit code')"
fi

# The program's image range, to tell its own calls from Wine's.
loaded=$(grep -m1 -i 'loaddll:build_module Loaded L".*\\fennrake\.exe" at ' "$work/trace.log")
pid=${loaded%%:*}
base=$(sed -n 's/.* at \([0-9A-Fa-f]*\): native.*/\1/p' <<<"$loaded")
image_size=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^SizeOfImage\s*//p')
# own_call FUNCTION ARGS: true when the program's own code made that call (return address inside
# its image), per the relay trace.
own_call() {
  local ret
  [[ -n $base && -n $image_size ]] || return 1
  while read -r ret; do
    (( 16#$ret >= 16#$base && 16#$ret < 16#$base + 16#$image_size )) && return 0
  done < <(grep -i "^$pid:[0-9a-f]*:Call KERNEL\(32\|BASE\)\.$1($2) ret=" "$work/trace.log" |
    sed 's/.* ret=\([0-9a-fA-F]*\).*/\1/')
  return 1
}
if own_call SetDefaultDllDirectories '00000800'; then
  pass "planted: the program calls SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)"
else
  fail "planted: the program calls SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)" \
    "no such call from fennrake.exe in the relay trace"
fi
if own_call LoadLibraryExW '[0-9a-f]* L"uxtheme\.dll",00000000,00000800'; then
  pass "planted: the program loads uxtheme.dll itself, with LOAD_LIBRARY_SEARCH_SYSTEM32"
else
  fail "planted: the program loads uxtheme.dll itself, with LOAD_LIBRARY_SEARCH_SYSTEM32" \
    "no LoadLibraryExW(\"uxtheme.dll\", 0x800) from fennrake.exe in the relay trace"
fi

# Every module the program loaded, from the loader's trace. (Not EnumProcessModules: on the i686
# build under qemu it fails with error 998, from a 32-bit caller and from a 64-bit one.)
modules=$(grep -a "^$pid:[0-9a-f]*:trace:loaddll:build_module Loaded L\"" "$work/trace.log" |
  sed 's/.* Loaded L"\(.*\)" at .*/\1/; s/\\\\/\\/g')
system=$(grep -i '\\uxtheme\.dll$' <<<"$modules")
if grep -qix 'C:\\windows\\system32\\uxtheme\.dll' <<<"$system"; then
  pass "planted: uxtheme.dll in the process is the system's"
else
  fail "planted: uxtheme.dll in the process is the system's" "loaded: ${system:-none}"
fi
app_windows=$(wine_path "$app")
foreign=$(grep -iF "$app_windows\\" <<<"$modules" | grep -iv '\\fennrake\.exe$' | tr '\n' ' ')
found=$(cd "$marks" && ls)
if [[ -z $found && -z $foreign ]]; then
  pass "planted: none of ${planted[*]} was loaded from the program's folder"
else
  fail "planted: none of ${planted[*]} was loaded from the program's folder" \
    "marks: ${found:-none}; modules from there: ${foreign:-none}"
fi

# ---- control: a bare-name load from the same folder, same settings, takes the planted DLL ----
naive_out=$(cd "$app" &&
  WINEDLLOVERRIDES=$overrides "$WINE64" "$(wine_path "$app/naive-loader.exe")" uxtheme.dll 2>&1 |
  tr -d '\r')
if [[ -f $marks/uxtheme.dll.naive-loader.exe.mark ]]; then
  pass "control: a bare-name LoadLibraryW(uxtheme.dll) picks up the planted DLL"
else
  fail "control: a bare-name LoadLibraryW(uxtheme.dll) picks up the planted DLL" \
    "no mark; naive-loader said: $naive_out"
fi

summary
