# Checks shared by the end-to-end tests of the Linux program, under X11 and on Wayland. Sourced.
#
#   pass NAME, fail NAME [WHY]          print one line per check and count it in passed, failed
#   wait_exit [TIMEOUT], stop_program   the program started in the background as program_pid;
#                                       wait_exit sets code to its exit code or "running"
#   differing_pixels A B                how many pixels differ
#   without_button IN OUT               the image with the button's rectangle blacked out
#   check_pixels SHOT EXPECTED_MASKED   SHOT, the client: the picture region is the expected
#                                       picture (button masked), the strips beside and below it
#                                       are one colour
#   box_text REASON                     the error box's text for a marker file that can't be read
#
# Needs imagemagick.

passed=0 failed=0 program_pid=

pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1${2:+: $2}"; failed=$((failed + 1)); }

wait_exit() {
  local timeout=${1:-5} i
  code=running
  for i in $(seq $((timeout * 10))); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      wait "$program_pid"
      code=$?
      program_pid=
      return
    fi
    sleep 0.1
  done
}

stop_program() {
  [[ -n $program_pid ]] || return 0
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  program_pid=
}

# compare prints the count on stderr.
differing_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 | sed 's/ .*//'
}

# The button's rectangle in client coordinates, as ImageMagick draws it: x0,y0 x1,y1 inclusive.
without_button() {
  convert "$1" -fill black -draw "rectangle 96,296 495,351" "$2"
}

check_pixels() {
  local shot=$1 expected=$2 size n right bottom
  size=$(identify -format '%wx%h' "$shot" 2>/dev/null)
  convert "$shot" -crop 585x512+0+0 +repage "$shot.picture.png"
  without_button "$shot.picture.png" "$shot.masked.png"
  n=$(differing_pixels "$shot.masked.png" "$expected")
  [[ $size == 594x519 && $n == 0 ]] && pass "picture region is the toolkit's scaled bitmap" ||
    fail "picture region is the toolkit's scaled bitmap" "client $size, $n pixels differ"
  right=$(convert "$shot" -crop 9x519+585+0 +repage -unique-colors -format '%w %[pixel:p{0,0}]' info:)
  bottom=$(convert "$shot" -crop 594x7+0+512 +repage -unique-colors -format '%w %[pixel:p{0,0}]' info:)
  if [[ ${right%% *} == 1 && ${bottom%% *} == 1 && ${right#* } == "${bottom#* }" ]]; then
    pass "strips beside and below the picture are one colour (${right#* })"
  else
    fail "strips beside and below the picture are one colour" "right: $right, bottom: $bottom"
  fi
}

box_text() {
  printf 'Cannot read the file "aprilfools.txt": %s.\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.' "$1"
}
