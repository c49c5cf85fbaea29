#!/usr/bin/env bash
# Holds the toolkit's scaling of the title picture to ImageMagick's, an independent resampler:
# its -scale mixes source pixels by the area each covers, as ours does, and in 16 bits comes
# within half a unit of the exact mean. Each of our 8-bit samples (x 257 in 16 bits) must then be
# the nearest to it: within 129 units (half a step of 257, plus ImageMagick's own rounding).
# That fails a scaler off by a pixel, rounding down, with swapped channels or the wrong aspect.
# With --write, then writes the digest of our picture to DIGEST_FILE, which the suites check.
#
#   against-imagemagick.sh EXPECTED_PICTURE_TOOL TITLE_PNG [--write DIGEST_FILE]
set -euo pipefail

usage() { echo "usage: $0 EXPECTED_PICTURE_TOOL TITLE_PNG [--write DIGEST_FILE]" >&2; exit 2; }
[[ $# == 2 || ($# == 4 && $3 == --write) ]] || usage
tool=$1 png=$2 digest_file=${4:-}
command -v convert >/dev/null && command -v compare >/dev/null ||
  { echo "$0: needs ImageMagick's convert and compare (apt-get install imagemagick)" >&2; exit 1; }
limit=129

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Ours at the size the window shows it (the tool refuses any other size).
"$tool" --unchecked "$png" "$work/ours.ppm"
size=$(identify -format '%wx%h' "$work/ours.ppm")
convert "$png" -scale "$size!" -depth 16 "$work/imagemagick.ppm"
# compare prints the measure on stderr and exits with 1 when the pictures differ at all.
peak=$(compare -metric PAE "$work/ours.ppm" "$work/imagemagick.ppm" null: 2>&1) || true
peak=${peak%% *}
if ! [[ $peak =~ ^[0-9]+$ ]]; then
  echo "FAIL $png at $size: compare says: $peak" >&2
  exit 1
fi
if ((peak > limit)); then
  convert "$work/ours.ppm" "$work/imagemagick.ppm" -compose difference -composite \
    -auto-level "${TMPDIR:-/tmp}/title-scaled-difference.png"
  echo "FAIL $png at $size: a sample differs from ImageMagick's -scale by $peak/65535 (limit" \
    "$limit); the difference, levelled: ${TMPDIR:-/tmp}/title-scaled-difference.png" >&2
  exit 1
fi
echo "PASS $png at $size: within $peak/65535 of ImageMagick's -scale (limit $limit)"

if [[ -n $digest_file ]]; then
  digest=$(sha256sum "$work/ours.ppm")
  {
    echo "# ${png##*/} as the window shows it, scaled to $size: the SHA-256 of that picture as a"
    echo "# binary PPM. Written, once the picture was held to ImageMagick's, by"
    echo "#   cmake --build --preset native --target title-digest"
    echo "${digest%% *}"
  } >"$digest_file"
  echo "wrote $digest_file"
fi
