# What bench/run.sh and bench/breakdown.sh share. Needs scripts/wine-session.sh and $work.

# run_bench_exe WIN64_BUILD_DIR OUT_JSON ARGS...: runs bench.exe once, in a Wine session of its
# own, with ARGS after --dir; sets load_before and load_after (the load average, 1, 5, 15 min).
run_bench_exe() {
  local win64=$1 out=$2 status
  shift 2
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  wine_session_start || return 2
  wine_run "$(wine_path "$win64/bench/bench.exe")" --dir "$(wine_path "$work")" "$@" >"$out" &
  wait $!
  status=$?
  wine_session_stop
  [[ $status -eq 0 ]] || { echo "bench: bench.exe failed ($status)" >&2; return 1; }
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
}
