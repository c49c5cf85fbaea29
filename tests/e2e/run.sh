#!/usr/bin/env bash
# Runs the end-to-end driver against a built fennrake.exe inside Wine under Xvfb; builds nothing.
#
#   tests/e2e/run.sh [BUILD_DIR] [-- DRIVER_ARGS...]
#
# BUILD_DIR (default build/win64) holds fennrake.exe, tests/probe/probe.exe and
# tests/e2e/e2e-driver.exe.
# Overrides: FENNRAKE_EXE, FENNRAKE_PROBE (the probe of the program's build, default
# tests/probe/probe.exe in the folder of FENNRAKE_EXE), E2E_DRIVER, TITLE_PNG (default
# ui/art/title.png; the driver reads the digest of its scaled picture beside it,
# title-585x512.sha256), E2E_ARTIFACTS (where failing captures go, default
# BUILD_DIR/tests/e2e/artifacts), WINE_SESSION_PREFIX.
# Makes the markers only Unix can make (a FIFO, a link to /dev/zero) in a folder for the driver.
# Exits with the driver's status.
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=build/win64
if [[ $# -gt 0 && $1 != -- ]]; then
  build_dir=$1
  shift
fi
[[ ${1:-} == -- ]] && shift
[[ $build_dir = /* ]] || build_dir=$repo/$build_dir

exe=${FENNRAKE_EXE:-$build_dir/fennrake.exe}
probe=${FENNRAKE_PROBE:-$(dirname "$exe")/tests/probe/probe.exe}
driver=${E2E_DRIVER:-$build_dir/tests/e2e/e2e-driver.exe}
picture=${TITLE_PNG:-$repo/ui/art/title.png}
artifacts=${E2E_ARTIFACTS:-$build_dir/tests/e2e/artifacts}

for file in "$exe" "$probe" "$driver" "$picture"; do
  [[ -f $file ]] || { echo "run.sh: missing $file" >&2; exit 2; }
done
mkdir -p "$artifacts" || exit 2
artifacts=$(cd "$artifacts" && pwd)

source "$repo/scripts/wine-session.sh"
temp_dir unix_markers e2e-unix-markers
mkdir "$unix_markers/fifo" "$unix_markers/dev-zero" &&
  mkfifo "$unix_markers/fifo/aprilfools.txt" &&
  ln -s /dev/zero "$unix_markers/dev-zero/aprilfools.txt" || exit 2
wine_session_start "${WINE_SESSION_PREFIX:-}" || exit 2

# In the background so that INT/TERM reach the cleanup at once, not when the driver is done.
wine_run "$(wine_path "$driver")" --exe "$(wine_path "$exe")" --probe "$(wine_path "$probe")" \
  --unix-markers "$(wine_path "$unix_markers")" --picture "$(wine_path "$picture")" \
  --artifacts "$(wine_path "$artifacts")" "$@" &
wait $!
