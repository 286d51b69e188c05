#!/usr/bin/env bash
# A report the mouse refuses (EPIPE) while it stays plugged in is not a
# disconnection: it is sent once more. Refused again, the apply still goes on
# to the end and then fails, naming the report; config.ini stays as it was and
# the memory holds everything but the block of that report. Taken on the
# second try, the apply succeeds.
source "$(dirname "$0")/common.sh"

with_macros "$data"
cp "$config" "$work/config.before"
ref="$work/ref"
cp -r "$data" "$ref"
sim_ctl "$work/ref.state" "$ref" apply >/dev/null 2>&1 || fail "the simulated apply failed"
memory_of "$work/ref.state" "$work/ref.mem"

whole="$work/whole"
cp -r "$data" "$whole"
mouse --log "$out/whole.log" -- "$ctl" --data-dir "$whole" apply >"$out/whole.out" 2>&1 || fail "the whole apply failed"
reports=$(reports_taken "$out/whole.log")
# A data byte of a macro block past the middle of the apply: refusing it tears
# that block, and only that block.
refused=$(sed -n 's/^\[firmware\] feature report \([0-9]*\): 07 18 03 .*/\1/p' "$out/whole.log" |
  awk -v half="$((reports / 2))" '$1 > half { print; exit }')
check "a memory write past the middle of the apply to refuse (of ${reports:-0} reports)" [ -n "$refused" ]

# apply_refusing WHICH NAME: one apply with --refuse-report WHICH, into $work/NAME.
apply_refusing() {
  local dir="$work/$2"
  cp -r "$data" "$dir"
  mouse --refuse-report "$1" --state "$work/$2.state" --log "$out/$2.log" -- "$ctl" --data-dir "$dir" apply \
    >"$out/$2.out" 2>"$out/$2.err"
  rc=$?
  memory_of "$work/$2.state" "$work/$2.mem"
  "$ctl" --sim-state "$work/$2.state" describe >"$out/$2.describe" 2>&1
}

# Refused twice: the report and its one retry.
apply_refusing "$refused" twice
check "refused twice: apply exits 1 (exit $rc): $(cat "$out/twice.err")" [ "$rc" -eq 1 ]
bytes=$(sed -n "s/^\[firmware\] refused feature report $refused: //p" "$out/twice.log" | head -n1)
check "refused twice: the firmware refused report $refused and its retry: $(grep refused "$out/twice.log")" \
  [ "$(grep -c "^\[firmware\] refused feature report" "$out/twice.log")" -eq 2 ]
check "refused twice: the retry is the same report" contains "$out/twice.log" \
  "refused feature report $((refused + 1)): $bytes"
check "refused twice: stderr names the refused report: $(cat "$out/twice.err")" \
  contains "$out/twice.err" "the mouse refused 1 of $reports reports: $bytes"
check "refused twice: config.ini unchanged" cmp -s "$work/twice/skins/config/config.ini" "$work/config.before"
check "refused twice: the apply went on to the finishing command" \
  contains "$out/twice.describe" "programming finished 1 times"
# The torn block is bytes 4-5 (address) and 7 (length - 1) of the report.
read -r _ _ _ _ lo hi _ last <<<"$bytes"
start=$((16#${hi:-0} * 256 + 16#${lo:-0})) length=$((16#${last:-0} + 1))
outside=$(cmp -l "$work/ref.mem" "$work/twice.mem" | awk -v s="$start" -v e="$((start + length))" \
  '$1 - 1 < s || $1 - 1 >= e { n++ } END { print n + 0 }')
check "refused twice: memory as the reference but for the block at $start+$length ($outside bytes elsewhere)" \
  [ "$outside" -eq 0 ]

# Refused once, taken on the retry.
apply_refusing "${refused}x1" once
check "refused once: apply exits 0 (exit $rc): $(cat "$out/once.err")" [ "$rc" -eq 0 ]
check "refused once: the firmware refused one send" \
  [ "$(grep -c "^\[firmware\] refused feature report" "$out/once.log")" -eq 1 ]
check "refused once: the memory is the reference image" cmp -s "$work/ref.mem" "$work/once.mem"
check "refused once: no protocol fault: $(grep faults "$out/once.describe")" \
  contains "$out/once.describe" "protocol faults: 0 "
finish
