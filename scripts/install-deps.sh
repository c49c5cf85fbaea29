#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, as root (through sudo otherwise).
# Installs nothing when everything is there already.
#
#   scripts/install-deps.sh [--test-command]    with --test-command also what only the test
#                                               command uses: the desktops the Linux program is
#                                               tried under, lintian, hardening-check
#                                               (devscripts), diffoscope, the Orca screen
#                                               reader, and the browser build and the browser
#                                               it is tested in
#   scripts/install-deps.sh --browser           also the browser build (Emscripten)
set -euo pipefail

packages=(
  cmake ninja-build g++ file
  libgtest-dev libstb-dev zlib1g-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine64 fonts-wine fonts-liberation
  xvfb x11-utils imagemagick
  icoutils python3
  clang libclang-rt-14-dev valgrind
  libgtk-3-dev pkg-config openbox xdotool wmctrl xclip xsettingsd desktop-file-utils appstream
  dpkg-dev
  sway grim wtype wl-clipboard jq
  dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
  locales libc-l10n
)

# The browser build: Debian's Emscripten (its system libraries come built), and node's npm,
# which the machine's Node.js may bring itself.
browser=(emscripten)
command -v npm >/dev/null || browser+=(npm)
case ${1:-} in
  --test-command)
    packages+=(
      lintian devscripts diffoscope-minimal
      xfwm4 mutter kwin-x11 kwin-style-breeze kwin-wayland weston libglib2.0-bin
      orca
      "${browser[@]}" chromium-headless-shell
    )
    ;;
  --browser) packages+=("${browser[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
# Waits for another apt-get that holds the lock, rather than failing at once.
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -o DPkg::Lock::Timeout=600 -y -qq \
  --no-install-recommends "${missing[@]}"
