#!/usr/bin/env bash
# The page in a real browser: Debian's chromium-headless-shell, driven through puppeteer-core
# (installed from the lock file beside this script; it downloads no browser) by drive.mjs,
# against the page in BUILD_DIR/web served from 127.0.0.1 by a server of the test's own.
#
#   tests/browser/run.sh BUILD_DIR     BUILD_DIR: a build of the browser preset
#
# Screenshots go to BUILD_DIR/tests/browser/shots/.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
source "$repo/scripts/lib.sh"
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)

for file in web/index.html web/fennrake.js web/fennrake.wasm \
  tests/expected_picture/expected_picture.js; do
  [[ -f $build/$file ]] || { echo "missing $build/$file (build the browser preset)" >&2; exit 1; }
done
command -v chromium-headless-shell >/dev/null ||
  { echo "chromium-headless-shell is missing (scripts/install-deps.sh --test-command)" >&2; exit 1; }

# Installs exactly what the lock file names, again only when the lock file changed.
installed=$here/node_modules/.installed-from-package-lock.json
if ! cmp -s "$here/package-lock.json" "$installed"; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
    { echo "npm ci failed in $here" >&2; exit 1; }
  cp "$here/package-lock.json" "$installed"
fi

temp_dir work fennrake-browser
node "$build/tests/expected_picture/expected_picture.js" "$repo/ui/art" "$work/expected.ppm" || exit 1
# The caption as the Linux program's Pango lays it out, in the button's own font.
button='.items[] | select(.id == "button")'
pango=$("$here/pango_text.py" "$(layout "$button.font.face")" "$(layout "$button.font.height")" \
  "$(layout "$button.caption")") || exit 1
shots=$build/tests/browser/shots
rm -rf "$shots"
node "$here/drive.mjs" --web "$build/web" --expected "$work/expected.ppm" --pango "$pango" \
  --shots "$shots"
