#!/usr/bin/env bash
# Fault injection into the Linux program: each call of its own code that can fail (files,
# cairo surfaces and contexts, the window's images, the display, icons, its allocations) fails in
# turn, through a preloaded interposer, and each run must end soundly.
#
#   tests/faults/linux/run.sh BUILD_DIR      (BUILD_DIR: the native build, e.g. build/native)
#
# First a fault-free trace of each scenario (no marker file, an empty one, an INI one, an
# unreadable one with its box answered OK and Cancel, and the INI and unreadable ones under a
# Latin-1 locale) counts the calls per stage: up to the first paint, the second (the pointer on
# the button), after, and the close. Then each call up to the second paint fails in a run of
# its own (with a marker file, those its test and load add), and the first few of each stage
# after; then, for each kind of box those runs reached, each call on the way to it fails as a
# second fault. Each run's outcome (faults.py, in the classes of tests/faults/outcomes.json):
# recovered (the right window, exit 0 after the close), the box naming the failure and what
# follows it (box at creation: OK goes on to the right window, Cancel exits with 0; fatal box: a
# non-zero exit), or no box but the error on standard error and a non-zero exit where none could
# be shown; and the unsound ones: a crash, a hang, a silent failure, a wrong window or box, a
# warning of GTK's. Last, the window's icons on a server without BIG-REQUESTS.
#
# Runs go through FAULTS_JOBS sessions of Xvfb and openbox in parallel (default: two a core: a
# run also waits, on the X server, the window manager and the program's frames).
# Prints the tables, one PASS/FAIL line per class and "N passed, M failed"; exits 1 when any
# failed, and leaves the unsound runs' files in BUILD_DIR/tests/faults/linux/unsound/. The
# unreadable marker file needs root (to run the program as nobody); without it those
# scenarios are skipped.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../../.." && pwd)
build=$(realpath "${1:-$repo/build/native}")
jobs=${FAULTS_JOBS:-$((2 * $(nproc)))}
started=$SECONDS

source "$repo/scripts/linux-session.sh"
source "$repo/tests/linux/checks.sh"
temp_dir work fennrake-faults
chmod 755 "$work"
linux_checks_init "$build" || exit 2
without_button "$work/expected.ppm" "$work/expected-masked.png"
for tool in libfault_interposer.so window_pixels; do
  [[ -e $build/tests/faults/linux/$tool ]] ||
    { echo "missing $build/tests/faults/linux/$tool (build the native preset)" >&2; exit 2; }
done

# Copies any user can run.
mkdir -p "$work/bin"
cp "$program" "$build/tests/faults/linux/libfault_interposer.so" "$work/bin/"
chmod 755 "$work/bin" "$work/bin/"*
program=$work/bin/fennrake
interposer=$work/bin/libfault_interposer.so
window_pixels=$build/tests/faults/linux/window_pixels

scenarios=(none empty ini)
if [[ $(id -u) -eq 0 ]]; then
  scenarios+=(unreadable-ok unreadable-cancel)
else
  skip "unreadable marker" "needs root to run the program as nobody"
fi
# A locale whose charset is not UTF-8, made here from Debian's locale sources.
locale_dir=$work/locale
mkdir -p "$locale_dir"
if localedef -i fr_FR -f ISO-8859-1 "$locale_dir/fr_FR.ISO-8859-1" >/dev/null 2>&1 &&
  [[ $(LOCPATH=$locale_dir LC_ALL=fr_FR.ISO-8859-1 PYTHONIOENCODING=utf-8 python3 -c 'import locale, os; locale.setlocale(locale.LC_ALL, ""); print(os.strerror(5))') == *é* ]]; then
  chmod -R a+rX "$locale_dir"
  scenarios+=(latin1-ini)
  [[ $(id -u) -eq 0 ]] && scenarios+=(latin1-unreadable-ok)
else
  fail "Latin-1 locale" "localedef could not make fr_FR.ISO-8859-1 with French system messages (packages locales, libc-l10n)"
fi
export LOCPATH=$locale_dir  # for faults.py's words of the system in that locale

# The boxes' buttons are answered by their mnemonics (Alt+O for "_OK"), in GTK's words for the
# run's language.
mnemonic() {
  python3 -c 'import gettext, sys
label = gettext.translation("gtk30", "/usr/share/locale", [sys.argv[1]], fallback=True).gettext(sys.argv[2])
print(label[label.index("_") + 1].lower())' "$1" "$2"
}
ok_key=$(mnemonic en _OK) cancel_key=$(mnemonic en _Cancel)
latin1_ok_key=$(mnemonic fr _OK) latin1_cancel_key=$(mnemonic fr _Cancel)
{
  declare -p program interposer window_pixels locale_dir title
  declare -p ok_key cancel_key latin1_ok_key latin1_cancel_key
  declare -p client_width client_height button_left button_top button_width button_height
} >"$work/env"

# ---- The sessions

: >"$work/queue"
mkdir "$work/claims" "$work/runs"
worker_pids=()
for ((i = 1; i <= jobs; i++)); do
  "$here/worker.sh" "$work" "$i" >"$work/worker-$i.log" 2>&1 &
  worker_pids+=($!)
  at_exit _lib_stop_pid "$!"
done
# Ended early (by a time limit), says which case each session was in; first, while they run.
cases_running() {
  local i
  for ((i = 1; i <= jobs; i++)); do
    jobs -p | grep -qx "${worker_pids[i - 1]}" || continue
    echo "ended early: session $i was in case" \
      "$(sed -n 's/^RUN //p' "$work/worker-$i.log" | tail -1)"
  done
}
at_exit cases_running

# Adds the cases on standard input to the queue: their folders first (mode 777, for a program
# run as nobody), then a longer queue in the old one's place, which the workers read whole.
enqueue() {
  local cases
  mapfile -t cases
  ((${#cases[@]})) || return 0
  printf '%s\n' "${cases[@]%% *}" | sed "s|^|$work/runs/|" | xargs mkdir -m 777
  { cat "$work/queue"; printf '%s\n' "${cases[@]}"; } >"$work/queue.new"
  mv "$work/queue.new" "$work/queue"
}

# Waits until every case of the queue has its facts; 1 when no worker is left to run them.
wait_cases() {
  local id rest pending
  while :; do
    pending=0
    while read -r id rest; do
      [[ -s $work/runs/$id/facts ]] || { pending=1; break; }
    done <"$work/queue"
    ((pending == 0)) && return 0
    local alive=0 pid
    for pid in "${worker_pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    ((alive)) || return 1
    sleep 0.5
  done
}

workers_gone() {
  local i
  for ((i = 1; i <= jobs; i++)); do sed 's/^/  /' "$work/worker-$i.log"; done
}

phase() {
  local name=$1 before=$SECONDS n
  n=$(wc -l <"$work/queue")
  enqueue
  echo "$name: $(($(wc -l <"$work/queue") - n)) runs"
  wait_cases || { fail "$name" "the sessions ended early:"; workers_gone; summary; exit 1; }
  echo "  ($((SECONDS - before)) s)"
}

phase "fault-free traces" < <(for s in "${scenarios[@]}"; do echo "trace-$s $s -"; done)
phase "first faults" < <(python3 "$here/faults.py" first "$work")
phase "second faults" < <(python3 "$here/faults.py" second "$work")
touch "$work/stop"
wait "${worker_pids[@]}"

# ---- A server without BIG-REQUESTS
#
# GDK stops at the first icon that does not fit in one request: the small ones, which go
# first, stay. The control case, in the same session, has the extension and every size.
linux_session_start 1024x768 || fail "X session" "Xvfb and openbox did not start"
icon_case() {
  local dir=$work/icons-$1 id
  shift
  mkdir -p "$dir"
  start_program "$dir" "$dir/output" env -i DISPLAY="$DISPLAY" HOME="$dir" PATH=/usr/bin:/bin \
    NO_AT_BRIDGE=1 LD_PRELOAD="$interposer" "$@" "$program"
  id=$(wait_framed NORMAL "$(scaled 10)") && window_icon_sizes "$id" && wmctrl -i -c "$id"
  wait_exit
  stop_program
}
sizes=$(icon_case big-requests)
[[ $sizes == "16x16 24x24 32x32 48x48 64x64 128x128 256x256" ]] &&
  pass "control case: with BIG-REQUESTS the window has its icon at every size" ||
  fail "control case: with BIG-REQUESTS the window has its icon at every size" "${sizes:-none}"
sizes=$(icon_case no-big-requests FENNRAKE_NO_BIG_REQUESTS=1)
[[ $sizes == "16x16 24x24 32x32 48x48 64x64 128x128" ]] &&
  pass "without BIG-REQUESTS the window keeps the icons that fit in a request (16 to 128)" ||
  fail "without BIG-REQUESTS the window keeps the icons that fit in a request (16 to 128)" \
    "${sizes:-none}"
linux_session_stop

# ---- The control cases: each session's fault-free window without the interposer

first_ref= sessions_failed=0
for ((i = 1; i <= jobs; i++)); do
  if [[ ! -e $work/refs/$i ]]; then
    fail "control case, session $i" "the session ended before: $(tail -3 "$work/worker-$i.log" |
      paste -sd '|' -)"
    ((++sessions_failed))
    continue
  fi
  ref=$(grep -E '^(normal|hot)' "$work/refs/$i" 2>/dev/null)
  if [[ -z $first_ref ]]; then
    first_ref=$ref
    check_pixels "$work/refs/$i-normal.ppm" "$work/expected-masked.png"
  fi
  [[ $ref == "$first_ref" && $(sed -n 's/^back //p' "$work/refs/$i") == 0 &&
    $(sed -n 's/^exit //p' "$work/refs/$i") == 0 ]] && continue
  fail "control case, session $i" "$(tr '\n' ' ' <"$work/refs/$i")"
  ((++sessions_failed))
done
((sessions_failed)) || pass "control case: the same window in every session, and exit 0"

tally "fault injection" python3 "$here/faults.py" report "$work"
# What the unsound runs left (output, log, boxes' texts, pictures), for a look.
kept=$build/tests/faults/linux/unsound
rm -rf "$kept"
if [[ -s $work/unsound ]]; then
  mkdir -p "$kept"
  while read -r id; do cp -r "$work/runs/$id" "$kept/"; done <"$work/unsound"
  echo "the unsound runs' files: $kept"
fi
echo "($((SECONDS - started)) s)"
summary
