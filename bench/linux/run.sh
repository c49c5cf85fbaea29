#!/usr/bin/env bash
# Benchmarks the Linux program in Xvfb under openbox, at a device scale of 1 and of 2
# (GDK_SCALE), against the same window written the plain GTK way (widgets.c: a GtkImage and a
# GtkButton) and against a minimal GTK 3 window of ours: start-up (process start until the
# window shows its picture) and peak RSS (after a second on screen: GTK loads some libraries
# after the first frame), medians of interleaved runs. A second minimal window also draws a
# themed button face and a line of Pango text, which cost the same in any GTK program; the
# program's own memory is its difference to that one.
# Builds nothing; writes build/bench/linux-results.json.
#   bench/linux/run.sh [NATIVE_BUILD_DIR]     BENCH_RUNS: runs each (default 15)
#                                             BENCH_SCALES: the scales (default "1 2")
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-build/native}
[[ $build = /* ]] || build=$repo/$build
runs=${BENCH_RUNS:-15}
scales=${BENCH_SCALES:-1 2}
fennrake=$build/fennrake
widgets=$build/bench/linux/bench-baseline-gtk-widgets
baseline=$build/bench/linux/bench-baseline-gtk
text_baseline=$build/bench/linux/bench-baseline-gtk-text
for file in "$fennrake" "$widgets" "$baseline" "$text_baseline"; do
  [[ -x $file ]] || { echo "bench: missing $file" >&2; exit 2; }
done
out_dir=$repo/build/bench
mkdir -p "$out_dir"
source "$repo/scripts/linux-session.sh"
temp_dir work bench-linux
title=$(layout .title) || exit 2

# One start at $scale: prints "milliseconds peak_rss_kb". The picture is there when a client
# pixel inside it is no longer the background the window starts with.
measure() {
  local program=$1 title=$2 start id pixel pid ms rss
  start=$(date +%s%N)
  start_program "$work" /dev/null env GDK_SCALE="$scale" "$program"
  pid=$PROGRAM_PID
  id=$(wait_window "$title") || { stop_program "$pid"; return 1; }
  for _ in $(seq 400); do
    pixel=$(import -window "$id" -crop 1x1+$((300 * scale))+$((100 * scale)) -depth 8 txt:- 2>/dev/null | tail -n1 |
      grep -o '#[0-9A-F]\{6\}')
    [[ -n $pixel && $pixel != "#F6F5F4" && $pixel != "#000000" ]] && break
    sleep 0.005
  done
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  sleep 1
  rss=$(awk '/^VmHWM/{print $2}' "/proc/$pid/status" 2>/dev/null)
  wmctrl -i -c "$id" 2>/dev/null || kill "$pid"
  wait "$pid" 2>/dev/null
  PROGRAM_PID=
  echo "$ms ${rss:-0}"
}

median() { sort -n | awk '{a[NR]=$1} END{print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
column_median() { cut -d' ' -f"$1" "$2" | median; }
mb() { awk -v a="$1" 'BEGIN{printf "%.1f", a / 1024}'; }
diff_mb() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%+.2f", (a - b) / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.3f", a / b}'; }

json=
for scale in $scales; do
  linux_session_start $((1024 * scale))x$((768 * scale)) || exit 2
  measure "$fennrake" "$title" >/dev/null  # warm-up, not counted
  measure "$widgets" "Baseline" >/dev/null
  : >"$work/f" && : >"$work/w" && : >"$work/b" && : >"$work/t"
  # A start whose window never shows is no figure: the benchmark stops rather than count it.
  for _ in $(seq "$runs"); do
    measure "$fennrake" "$title" >>"$work/f" &&
      measure "$widgets" "Baseline" >>"$work/w" &&
      measure "$baseline" "Baseline" >>"$work/b" &&
      measure "$text_baseline" "Baseline" >>"$work/t" ||
      { echo "bench: a window did not show within 10 s" >&2; exit 1; }
  done
  linux_session_stop
  f_ms=$(column_median 1 "$work/f") w_ms=$(column_median 1 "$work/w") b_ms=$(column_median 1 "$work/b")
  f_rss=$(column_median 2 "$work/f") w_rss=$(column_median 2 "$work/w")
  b_rss=$(column_median 2 "$work/b") t_rss=$(column_median 2 "$work/t")
  echo "at GDK_SCALE=$scale, $runs runs each, interleaved"
  printf '%-34s %9s %9s %11s  %s\n' "" fennrake other ratio/diff goal
  printf '%-34s %9s %9s %11s  %s\n' "start-up (ms), vs GtkImage+GtkButton" "$f_ms" "$w_ms" \
    "$(ratio "$f_ms" "$w_ms")" "<= 1.00"
  printf '%-34s %9s %9s %11s  %s\n' "peak RSS (MB), vs GtkImage+GtkButton" "$(mb "$f_rss")" \
    "$(mb "$w_rss")" "$(diff_mb "$f_rss" "$w_rss")" "<= +0.30"
  printf '%-34s %9s %9s %11s\n' "start-up (ms), vs minimal window" "$f_ms" "$b_ms" \
    "$(ratio "$f_ms" "$b_ms")"
  printf '%-34s %9s %9s %11s\n' "peak RSS (MB), vs minimal window" "$(mb "$f_rss")" \
    "$(mb "$b_rss")" "$(diff_mb "$f_rss" "$b_rss")"
  printf '%-34s %9s %9s %11s\n' "  vs minimal + text, theme" "$(mb "$f_rss")" "$(mb "$t_rss")" \
    "$(diff_mb "$f_rss" "$t_rss")"
  json+=${json:+,$'\n'}" \"$scale\": {\"startup_ms\": {\"fennrake\": $f_ms, \"widgets\": $w_ms, \"minimal\": $b_ms},
       \"peak_rss_kb\": {\"fennrake\": $f_rss, \"widgets\": $w_rss, \"minimal\": $b_rss,
                       \"minimal_with_text_and_theme\": $t_rss}}"
done
results=$out_dir/linux-results.json
printf '{"runs": %s, "scales": {\n%s}}\n' "$runs" "$json" >"$results"
echo "wrote $results"
