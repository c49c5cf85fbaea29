#!/usr/bin/env bash
# Sets up running 32-bit Windows programs on an x86_64 Debian 12 machine that cannot run 32-bit
# code: Debian's 32-bit Wine, run by qemu-i386-static through binfmt_misc, with the guest preload
# library and the binfmt interpreter of this folder. Idempotent; as root (through sudo otherwise).
#
#   tests/i686/setup.sh
#
# Installs qemu-user-static when missing; builds guest_preload.c and binfmt_i386.c and installs
# them to /usr/local/lib/fennrake-i686 when they differ from what is there; mounts binfmt_misc
# when it is not; registers the interpreter for i386 ELF with flags F and P (again when the
# registration differs); installs wine32:i386 (adding the i386 architecture) when missing; then
# runs the 32-bit Wine loader once to show that all of it works.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
install_dir=/usr/local/lib/fennrake-i686
preload=$install_dir/guest-preload.so
interpreter=$install_dir/binfmt-i386
qemu=/usr/bin/qemu-i386-static
binfmt=/proc/sys/fs/binfmt_misc
entry=fennrake-i386

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
apt_install() {
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "$@"
}

# ---- qemu ----
if ! installed qemu-user-static; then
  echo "i686 set-up: installing qemu-user-static"
  apt_install qemu-user-static
fi

# ---- the preload library and the interpreter ----
work=$(mktemp -d "${TMPDIR:-/tmp}/i686-setup.XXXXXX")
trap 'rm -rf "$work"' EXIT
gcc -m32 -shared -nostdlib -ffreestanding -fPIC -O2 -Wall -Wextra -Werror \
  "$here/guest_preload.c" -o "$work/guest-preload.so"
gcc -static -Os -Wall -Wextra -Werror -DQEMU="\"$qemu\"" -DGUEST_PRELOAD="\"$preload\"" \
  "$here/binfmt_i386.c" -o "$work/binfmt-i386"
changed=
for file in guest-preload.so binfmt-i386; do
  if ! cmp -s "$work/$file" "$install_dir/$file"; then
    "${as_root[@]}" install -D -m 755 "$work/$file" "$install_dir/$file"
    changed=1
  fi
done

# ---- binfmt_misc ----
if [[ ! -e $binfmt/register ]]; then
  "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
fi
# i386 ELF: class 32-bit, little-endian, version 1, any OS ABI, an executable or a shared object
# (type 2 or 3), machine 3.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00\xfe\xff\xff\xff'
registered() {
  [[ -f $binfmt/$entry ]] &&
    grep -qx enabled "$binfmt/$entry" &&
    grep -qx "interpreter $interpreter" "$binfmt/$entry" &&
    grep -qx "flags: PF" "$binfmt/$entry"
}
if [[ -n $changed ]] || ! registered; then
  # F opens the interpreter now: a new build needs a new registration.
  [[ -f $binfmt/$entry ]] && echo -1 | "${as_root[@]}" tee "$binfmt/$entry" >/dev/null
  printf ':%s:M::%s:%s:%s:FP' "$entry" "$magic" "$mask" "$interpreter" |
    "${as_root[@]}" tee "$binfmt/register" >/dev/null
  registered || { echo "i686 set-up: the binfmt_misc registration did not take" >&2; exit 1; }
fi

# ---- 32-bit Wine (after the registration, so that its packages' own 32-bit steps can run) ----
if ! installed wine32:i386; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "i686 set-up: adding the i386 architecture"
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  echo "i686 set-up: installing wine32:i386"
  apt_install wine32:i386
fi

# ---- check ----
version=$(timeout 60 /usr/lib/wine/wine --version 2>&1) ||
  { echo "i686 set-up: the 32-bit Wine loader does not run: $version" >&2; exit 1; }
echo "i686 set-up: $version runs under $("$qemu" --version | head -n1)"
