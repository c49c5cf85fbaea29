#!/usr/bin/env bash
# Benchmarks the Linux program against a minimal GTK 3 window of ours in Xvfb under openbox:
# start-up (process start until the window shows its picture; median of interleaved runs) and
# peak RSS (after a second on screen: GTK loads some libraries after the first frame). A second
# baseline also draws a themed button face and a line of Pango text, which cost the same in any
# GTK program; the program's own memory is its difference to that one.
# Builds nothing; writes build/bench/linux-results.json (linux-results-scale-N.json at scale N).
#   bench/linux/run.sh [NATIVE_BUILD_DIR]     BENCH_RUNS: runs each (default 15)
#                                             BENCH_SCALE: GDK_SCALE for all three (default 1)
set -u

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-build/native}
[[ $build = /* ]] || build=$repo/$build
runs=${BENCH_RUNS:-15}
scale=${BENCH_SCALE:-1}
export GDK_SCALE=$scale
fennrake=$build/fennrake
baseline=$build/bench/linux/bench-baseline-gtk
text_baseline=$build/bench/linux/bench-baseline-gtk-text
for file in "$fennrake" "$baseline" "$text_baseline"; do
  [[ -x $file ]] || { echo "bench: missing $file" >&2; exit 2; }
done
out_dir=$repo/build/bench
mkdir -p "$out_dir"
source "$repo/scripts/linux-session.sh"
temp_dir work bench-linux
linux_session_start $((1024 * scale))x$((768 * scale)) || exit 2

# One start: prints "milliseconds peak_rss_kb". The picture is there when a client pixel inside
# it is no longer the background the window starts with.
measure() {
  local program=$1 title=$2 start id pixel pid ms rss
  start=$(date +%s%N)
  start_program "$work" /dev/null "$program"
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

measure "$fennrake" "Fennrake III" >/dev/null  # warm-up, not counted
measure "$baseline" "Baseline" >/dev/null
: >"$work/f" && : >"$work/b" && : >"$work/t"
# A start whose window never shows is no figure: the benchmark stops rather than count it.
for _ in $(seq "$runs"); do
  measure "$fennrake" "Fennrake III" >>"$work/f" &&
    measure "$baseline" "Baseline" >>"$work/b" &&
    measure "$text_baseline" "Baseline" >>"$work/t" ||
    { echo "bench: a window did not show within 10 s" >&2; exit 1; }
done
column_median() { cut -d' ' -f"$1" "$2" | median; }
f_ms=$(column_median 1 "$work/f"); b_ms=$(column_median 1 "$work/b")
f_rss=$(column_median 2 "$work/f"); b_rss=$(column_median 2 "$work/b")
t_rss=$(column_median 2 "$work/t")
ratio=$(awk -v a="$f_ms" -v b="$b_ms" 'BEGIN{printf "%.3f", a / b}')
diff_mb=$(awk -v a="$f_rss" -v b="$b_rss" 'BEGIN{printf "%.2f", (a - b) / 1024}')
own_mb=$(awk -v a="$f_rss" -v b="$t_rss" 'BEGIN{printf "%.2f", (a - b) / 1024}')
mb() { awk -v a="$1" 'BEGIN{printf "%.1f", a / 1024}'; }
echo "at GDK_SCALE=$scale, $runs runs each"
printf '%-30s %10s %10s %10s  %s\n' "" fennrake baseline ratio/diff goal
printf '%-30s %10s %10s %10s  %s\n' "start-up (ms, median)" "$f_ms" "$b_ms" "$ratio" "<= 1.10"
printf '%-30s %10s %10s %10s  %s\n' "peak RSS (MB, median)" "$(mb "$f_rss")" "$(mb "$b_rss")" \
  "+$diff_mb" "<= +3 MB"
printf '%-30s %10s %10s %10s\n' "  vs baseline + text, theme" "$(mb "$f_rss")" "$(mb "$t_rss")" \
  "+$own_mb"
results=$out_dir/linux-results$([[ $scale == 1 ]] || echo "-scale-$scale").json
cat >"$results" <<JSON
{"startup_ms": {"fennrake": $f_ms, "baseline": $b_ms, "ratio": $ratio},
 "peak_rss_kb": {"fennrake": $f_rss, "baseline": $b_rss, "difference_mb": $diff_mb,
                 "baseline_with_text_and_theme": $t_rss, "difference_to_it_mb": $own_mb},
 "runs": $runs, "scale": $scale}
JSON
echo "wrote $results"
