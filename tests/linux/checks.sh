# What the end-to-end tests of the Linux program share, under X11 and on Wayland. Sourced
# (sources scripts/lib.sh).
#
#   linux_checks_init BUILD_DIR         the program ($program), its app_id, the window's title
#                                       and measures from its layout (client_width,
#                                       picture_width, button_left, ..., strips; caption and
#                                       its font_face, font_height), and the
#                                       expected picture in $work/expected.ppm
#   wait_exit [TIMEOUT]                 waits (default 5 s, scaled) for the program of
#                                       start_program to end; sets code
#                                       to its exit code, or "running"
#   without_button IN OUT               the image with the rectangles of the items over the
#                                       picture (the button) blacked out
#   check_pixels SHOT EXPECTED_MASKED   SHOT, the client: the picture region is the expected
#                                       picture (button masked), the strips beside and below it
#                                       are one colour
#   corners_problem PNG                 empty when the button's four corner pixels are the form
#                                       colour (check_pixels reads it off the strips)
#   state_of SHOT NAME=PNG...          the NAME of the whole state SHOT shows pixel for pixel, or
#                                       nothing
#   box_text REASON                     the error box's text for a marker file that can't be read
#   gtk_warnings LOG                    the lines of LOG where GTK, GDK or GLib warn
#   windows_of_type TYPE                the visible windows titled like the program whose
#                                       _NET_WM_WINDOW_TYPE is TYPE (NORMAL: the main window,
#                                       DIALOG: a message box)
#   framed_window TYPE                  the first of them once the window manager framed it
#   wait_framed TYPE [SECONDS]          waits for that (default 8 s, scaled), prints its id
#   window_icon_sizes ID                the sizes _NET_WM_ICON holds, in order ("16x16 24x24 ...")
#   copied_box_text ID [BEFORE]         the text of the message box ID as its Ctrl+C copies
#                                       it (BEFORE: what the clipboard held, so not that)
#   x11_read ID                         the X window ID's place, size, frame, hints, state and
#                                       allowed actions, in variables (client_x, ext_l, ...)
#   offers_resize ALLOWED               _NET_WM_ALLOWED_ACTIONS holds maximise or resize
#   offers_minimise_close ALLOWED       ... holds both minimise and close
#
# Needs imagemagick and jq (and x11-utils for x11_read); $work, a folder of the caller's.

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

linux_checks_init() {
  local build=$1 tool repo
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  program=$build/fennrake
  app_id=$(basename "$(ls "$repo"/resources/linux/*.desktop)" .desktop)
  [[ -x $program ]] || { echo "missing $program (build the native preset)" >&2; return 1; }
  tool=tests/expected_picture/expected_picture
  [[ -x $build/$tool ]] || { echo "missing $build/$tool (build the native preset)" >&2; return 1; }
  eval "$(layout '(.items[] | select(.id == "picture").scaled) as $p |
    (.items[] | select(.id == "button")) as $b | @sh "title=\(.title)
    client_width=\(.client.width) client_height=\(.client.height)
    picture_width=\($p.width) picture_height=\($p.height) button_left=\($b.bounds.x)
    button_top=\($b.bounds.y) button_width=\($b.bounds.width) button_height=\($b.bounds.height)
    caption=\($b.caption) font_face=\($b.font.face) font_height=\($b.font.height)
    strips=\([.background[] | "\(.width)x\(.height)+\(.x)+\(.y)"] | join(" "))
    over_picture=\([.items[] | select(.id != "picture").bounds |
      "rectangle \(.x),\(.y) \(.x + .width - 1),\(.y + .height - 1)"] | join(" "))"')" ||
    return 1
  button_right=$((button_left + button_width - 1)) button_bottom=$((button_top + button_height - 1))
  client_size=${client_width}x$client_height
  "$build/tests/expected_picture/expected_picture" "$repo/ui/art" "$work/expected.ppm" ||
    fail "expected picture" "expected_picture failed"
}

state_of() {
  local shot=$1 state
  shift
  for state in "$@"; do
    [[ $(differing_pixels "$shot" "${state#*=}") == 0 ]] && { echo "${state%%=*}"; return; }
  done
}

wait_exit() {
  code=running
  wait_for "${1:-$(scaled 5)}" "the program to end" eval '! kill -0 "$PROGRAM_PID"' 2>/dev/null || return 0
  wait "$PROGRAM_PID"
  code=$?
  PROGRAM_PID=
}

without_button() {
  convert "$1" -fill black -draw "$over_picture" "$2"
}

check_pixels() {
  local shot=$1 expected=$2 size n strip colours=() colour
  size=$(identify -format '%wx%h' "$shot" 2>/dev/null)
  convert "$shot" -crop "${picture_width}x$picture_height+0+0" +repage "$shot.picture.png"
  without_button "$shot.picture.png" "$shot.masked.png"
  n=$(differing_pixels "$shot.masked.png" "$expected")
  [[ $size == "$client_size" && $n == 0 ]] && pass "picture region is the expected picture" ||
    fail "picture region is the expected picture" "client $size, $n pixels differ"
  # Each strip's number of colours and its first; they must all be "1 COLOUR".
  for strip in $strips; do
    colours+=("$(convert "$shot" -crop "$strip" +repage -unique-colors \
      -format '%w %[pixel:p{0,0}]' info:)")
  done
  colour=${colours[0]#* }
  if [[ $(printf '%s\n' "${colours[@]}" | sort -u) == "1 $colour" ]]; then
    pass "strips beside and below the picture are one colour ($colour)"
  else
    fail "strips beside and below the picture are one colour" \
      "$(paste -d ' ' <(tr ' ' '\n' <<<"$strips") <(printf '%s\n' "${colours[@]}") | paste -sd ,)"
  fi
  form_colour=$colour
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

gtk_warnings() { grep -E '(Gtk|Gdk|GLib|GLib-GObject)-(WARNING|CRITICAL)' "$1"; }

windows_of_type() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_$1" && echo "$id"
  done
}

framed_window() {
  local id
  id=$(windows_of_type "$1" | head -1)
  [[ -n $id ]] && xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && echo "$id"
}

wait_framed() {
  wait_for "${2:-$(scaled 8)}" "a framed $1 window titled \"$title\"" framed_window "$1" &&
    framed_window "$1"
}

# _NET_WM_ICON: width, height and the pixels of each icon in turn.
window_icon_sizes() {
  xprop -len 4000000 -id "$1" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr -d ' ' |
    tr ',' '\n' | awk '{ n[NR] = $1 } END { for (i = 1; i < NR; i += 2 + n[i] * n[i + 1]) printf "%s%dx%d", (i > 1 ? " " : ""), n[i], n[i + 1] }'
}

copied_box_text() {
  local text status end
  # Both wait on the box's program: activation for its answer to the manager, the clipboard for
  # its answer as the owner; one that does not answer is said on standard error.
  timeout "$(scaled 5)" xdotool windowactivate --sync "$1" 2>/dev/null
  (($? == 124)) && echo "copied_box_text: window $1 not active within $(scaled 5) s" >&2
  xdotool key ctrl+c
  # The box takes the clipboard once it has the key: until then the clipboard has no owner, and
  # xclip says so at once.
  end=$((SECONDS + $(scaled 5)))
  while :; do
    text=$(timeout "$(scaled 3)" xclip -o -selection clipboard 2>/dev/null)
    status=$?
    [[ $status == 0 && -n $text && $text != "${2:-}" ]] && break
    if ((status == 124)); then
      echo "copied_box_text: the clipboard's owner did not answer within $(scaled 3) s" >&2
      break
    fi
    ((SECONDS < end)) || break
    sleep 0.1
  done
  printf '%s' "$text"
}

# Reads the window ID as the X server and the manager have it: client_x, client_y, client_w,
# client_h, the frame's ext_l ext_r ext_t ext_b, frame_x, frame_y, frame_w, frame_h, hint_min,
# hint_max (WM_NORMAL_HINTS), wm_state (_NET_WM_STATE) and allowed (_NET_WM_ALLOWED_ACTIONS).
x11_read() {
  local geometry props
  geometry=$(xwininfo -id "$1" 2>/dev/null)
  props=$(xprop -id "$1" WM_NORMAL_HINTS _NET_FRAME_EXTENTS _NET_WM_STATE _NET_WM_ALLOWED_ACTIONS \
    2>/dev/null)
  client_origin "$1"
  client_w=$(sed -n 's/^ *Width: //p' <<<"$geometry")
  client_h=$(sed -n 's/^ *Height: //p' <<<"$geometry")
  read -r ext_l ext_r ext_t ext_b < <(sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = //p' <<<"$props" |
    tr -d ,)
  frame_x=$((client_x - ${ext_l:-0})) frame_y=$((client_y - ${ext_t:-0}))
  frame_w=$((client_w + ${ext_l:-0} + ${ext_r:-0})) frame_h=$((client_h + ${ext_t:-0} + ${ext_b:-0}))
  hint_min=$(sed -n 's/.*program specified minimum size: //p' <<<"$props")
  hint_max=$(sed -n 's/.*program specified maximum size: //p' <<<"$props")
  wm_state=$(sed -n 's/^_NET_WM_STATE(ATOM) = //p' <<<"$props")
  allowed=$(sed -n 's/^_NET_WM_ALLOWED_ACTIONS(ATOM) = //p' <<<"$props")
}

offers_resize() { grep -qE '_NET_WM_ACTION_(MAXIMIZE|RESIZE)' <<<"$1"; }
offers_minimise_close() {
  grep -q _NET_WM_ACTION_MINIMIZE <<<"$1" && grep -q _NET_WM_ACTION_CLOSE <<<"$1"
}
