#!/usr/bin/env bash
# The reader's wait on the hidraw node: woken at once without a report (the
# program ends without waiting out a poll), then a pressed button's report,
# then the unplug, each through the same read that waits without a deadline.
# Arguments: harness kx700ctl kx700 stage out probe.
source "$(dirname "$0")/common.sh"
probe="$6"

# wait_until FILE TEXT: until the probe printed TEXT, or it ended.
wait_until() {
  local _
  for _ in $(seq 200); do
    contains "$1" "$2" && return 0
    kill -0 "$run" 2>/dev/null || break
    sleep 0.05
  done
  contains "$1" "$2"
}

fifo="$work/hands"
mkfifo "$fifo"
mouse --control "$fifo" --state "$work/mouse.state" --log "$out/firmware.log" -- "$probe" >"$out/probe.out" 2>&1 &
run=$!
pids="$run"
exec 3>"$fifo"
# A probe that ended early must not end this script with it.
trap '' PIPE
check "the read collection can be woken: $(cat "$out/probe.out")" wait_until "$out/probe.out" "wakeable: yes"
check "a woken read returns without a report: $(cat "$out/probe.out")" wait_until "$out/probe.out" "woken: timeout"
check "the probe waits for a report" wait_until "$out/probe.out" "reading"
echo "press 8" >&3
check "a pressed button's report arrives: $(cat "$out/probe.out")" wait_until "$out/probe.out" "read: report of"
echo "unplug" >&3
check "the unplug ends the read: $(cat "$out/probe.out")" wait_until "$out/probe.out" "read: removed"
exec 3>&-
wait "$run"
rc=$?
pids=""
check "the probe ends with 0 (exit $rc): $(cat "$out/probe.out")" [ "$rc" -eq 0 ]
finish
