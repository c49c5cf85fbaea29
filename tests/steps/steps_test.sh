#!/usr/bin/env bash
# The step runner (scripts/steps.sh) on a small table of its own: passes and failures, a step
# whose need failed, one at its limit (told why, ended with all it started, a daemon that left
# its session among them), one that leaves a process behind, and --only taking a step's needs.
#
#   tests/steps/steps_test.sh        prints PASS/FAIL lines and "N passed, M failed"
set -uo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$repo/scripts/lib.sh"
temp_dir work steps-test

cat >"$work/table.sh" <<TABLE
#!/usr/bin/env bash
read -r -d '' steps_table <<'ROWS'
a   builds     10s  -           echo built
a   hangs       2s  builds      echo RUN first; echo PASS first; echo RUN second; (setsid sleep 300 &); sleep 301
b   fails      10s  builds      echo about to fail; exit 3
b   after      10s  hangs       echo never
c   leaves     10s  -           sleep 302 & echo left one
c   unwanted   10s  -           echo unwanted
ROWS
steps_lanes=(a b c)
steps_logs=$work/logs
steps_usage="table.sh [--list | --only NAME,...]"
source "$repo/scripts/steps.sh" "\$@"
TABLE

bash "$work/table.sh" >"$work/all.out" 2>&1
status=$?
out=$(<"$work/all.out")
row() { grep -E "^ +[0-9-]+ s +[a-c] +$1 +$2\$" <<<"$out" >/dev/null; }

[[ $status == 1 ]] && pass "a run with a failed step fails" || fail "a run with a failed step fails" "exit $status"
for expected in "builds passed" "fails failed" "hangs failed" "after not run" "leaves passed"; do
  row "${expected%% *}" "${expected#* }" && pass "times: $expected" || fail "times: $expected" "$(grep -A8 '^=== times' <<<"$out")"
done
hangs=$(sed -n '/^=== hangs$/,/^$/p' <<<"$out")
for said in "ended: still running after 2s" "in case: second" "  | RUN second" \
  "sleep 300" "sleep 301" "hrtimer_nanosleep"; do
  grep -qF -- "$said" <<<"$hangs" && pass "a step at its limit says: $said" ||
    fail "a step at its limit says: $said" "$hangs"
done
grep -qF "not run: it needs hangs, which did not pass" <<<"$out" &&
  pass "a step whose need failed is not run" || fail "a step whose need failed is not run" "$out"
grep -qE "left running by the step, now ended:" <(sed -n '/^=== leaves$/,/^$/p' <<<"$out") &&
  pass "what a step leaves running is named" || fail "what a step leaves running is named" "$out"
# The output of a step comes under its name, whole.
grep -qx "about to fail" <(sed -n '/^=== fails$/,/^$/p' <<<"$out") &&
  pass "a step's output under its name" || fail "a step's output under its name" "$out"
left=$(pgrep -f 'sleep 30[012]$')
[[ -z $left ]] && pass "nothing of the steps is left running" ||
  fail "nothing of the steps is left running" "$(ps -o pid=,args= -p "$(paste -sd, <<<"$left")")"

bash "$work/table.sh" --only fails >"$work/only.out" 2>&1
ran=$(sed -n '/^=== times/,$p' "$work/only.out" | awk '$2 == "s" && $3 ~ /^[a-c]$/ { print $4 }' | paste -sd' ')
[[ $ran == "builds fails" ]] && pass "--only runs the step and its needs" ||
  fail "--only runs the step and its needs" "ran: $ran"
bash "$work/table.sh" --only nosuch >/dev/null 2>&1
[[ $? == 2 ]] && pass "--only an unknown step is refused" || fail "--only an unknown step is refused"
[[ $(bash "$work/table.sh" --list | wc -l) == 7 ]] && pass "--list prints the table" ||
  fail "--list prints the table" "$(bash "$work/table.sh" --list)"
summary
