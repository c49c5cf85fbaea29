# What the end-to-end tests of the Linux program share, under X11 and on Wayland. Sourced
# (sources scripts/lib.sh).
#
#   linux_checks_init BUILD_DIR         the program ($program), its app_id and title, the
#                                       window's measures from the tests' geometry header
#                                       (client_width, picture_width, button_left, ...), and
#                                       the expected picture in $work/expected.ppm
#   wait_exit [TIMEOUT]                 waits for the program of start_program to end; sets code
#                                       to its exit code, or "running"
#   without_button IN OUT               the image with the button's rectangle blacked out
#   check_pixels SHOT EXPECTED_MASKED   SHOT, the client: the picture region is the expected
#                                       picture (button masked), the strips beside and below it
#                                       are one colour
#   corners_problem PNG                 empty when the button's four corner pixels are the form
#                                       colour (check_pixels reads it off the strips)
#   box_text REASON                     the error box's text for a marker file that can't be read
#
# Needs imagemagick; $work, a folder of the caller's.

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

linux_checks_init() {
  local build=$1 tool repo
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  program=$build/fennrake
  app_id=$(basename "$(ls "$repo"/resources/linux/*.desktop)" .desktop)
  title="Fennrake III"
  [[ -x $program ]] || { echo "missing $program (build the native preset)" >&2; return 1; }
  for tool in tests/linux/window_geometry tests/expected_picture/expected_picture; do
    [[ -x $build/$tool ]] || { echo "missing $build/$tool (build the native preset)" >&2; return 1; }
  done
  eval "$("$build/tests/linux/window_geometry")"
  button_right=$((button_left + button_width - 1)) button_bottom=$((button_top + button_height - 1))
  client_size=${client_width}x$client_height
  "$build/tests/expected_picture/expected_picture" "$repo/ui/art" "$work/expected.ppm" ||
    fail "expected picture" "expected_picture failed"
}

wait_exit() {
  code=running
  wait_for "${1:-5}" "the program to end" eval '! kill -0 "$PROGRAM_PID"' 2>/dev/null || return 0
  wait "$PROGRAM_PID"
  code=$?
  PROGRAM_PID=
}

# The button's rectangle in client coordinates, as ImageMagick draws it: x0,y0 x1,y1 inclusive.
without_button() {
  convert "$1" -fill black \
    -draw "rectangle $button_left,$button_top $button_right,$button_bottom" "$2"
}

check_pixels() {
  local shot=$1 expected=$2 size n right bottom
  size=$(identify -format '%wx%h' "$shot" 2>/dev/null)
  convert "$shot" -crop "${picture_width}x$picture_height+0+0" +repage "$shot.picture.png"
  without_button "$shot.picture.png" "$shot.masked.png"
  n=$(differing_pixels "$shot.masked.png" "$expected")
  [[ $size == "$client_size" && $n == 0 ]] && pass "picture region is the expected picture" ||
    fail "picture region is the expected picture" "client $size, $n pixels differ"
  right=$(convert "$shot" \
    -crop "$((client_width - picture_width))x$client_height+$picture_width+0" +repage \
    -unique-colors -format '%w %[pixel:p{0,0}]' info:)
  bottom=$(convert "$shot" \
    -crop "${client_width}x$((client_height - picture_height))+0+$picture_height" +repage \
    -unique-colors -format '%w %[pixel:p{0,0}]' info:)
  if [[ ${right%% *} == 1 && ${bottom%% *} == 1 && ${right#* } == "${bottom#* }" ]]; then
    pass "strips beside and below the picture are one colour (${right#* })"
  else
    fail "strips beside and below the picture are one colour" "right: $right, bottom: $bottom"
  fi
  form_colour=${right#* }
}

corners_problem() {
  local corner pixel problem=
  for corner in "$button_left,$button_top" "$button_right,$button_top" \
    "$button_left,$button_bottom" "$button_right,$button_bottom"; do
    pixel=$(convert "$1" -format "%[pixel:p{$corner}]" info:)
    [[ $pixel == "$form_colour" ]] || problem+=" $corner is $pixel"
  done
  echo "$problem"
}

box_text() {
  printf 'Cannot read the file "aprilfools.txt": %s.\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.' "$1"
}
