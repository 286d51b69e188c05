#!/usr/bin/env bash
# kx700ctl monitor through the hidraw node: the firmware's input reports
# (buttons, CPI level, profile switch, correction request) come through
# poll() and read(), the monitor's answers (hold, consumer report, status
# read) reach the firmware as feature reports, and an unplug ends the monitor.
source "$(dirname "$0")/common.sh"

# Forward (code 4) is the home page key, the top button (code 8) the hold
# function; code 6 keeps the factory CPI cycle. The monitor answers what the
# mouse was last programmed with, so it applies first.
ctl set "profile.1.button.4=22" "profile.1.button.7=18" >/dev/null || fail "set the buttons"

# wait_for FILE TEXT: until the monitor printed TEXT; 10 s bound a hang.
wait_for() {
  local _
  for _ in $(seq 200); do
    contains "$1" "$2" && return 0
    kill -0 "$monitor" 2>/dev/null || break
    sleep 0.05
  done
  contains "$1" "$2"
}

fifo="$work/hands"
mkfifo "$fifo"
mouse --control "$fifo" --state "$work/mouse.state" --log "$out/firmware.log" -- \
  "$ctl" --data-dir "$data" monitor --apply-first >"$out/monitor.out" 2>&1 &
monitor=$!
pids="$monitor"
check "the monitor starts: $(cat "$out/monitor.out")" wait_for "$out/monitor.out" "watching the mouse"
exec 3>"$fifo"
while IFS='|' read -r hand seen; do
  echo "$hand" >&3
  check "'$hand' gives '$seen'" wait_for "$out/monitor.out" "$seen"
done <<'EOF'
press 8|host: hold pressed
release 8|host: hold released
press 4|host: consumer usage 547
cpi 6 2|mouse: CPI level 2
profile 2|mouse: profile 2
correction up|mouse: correction up
unplug|mouse: removed
EOF
exec 3>&-
wait "$monitor"
rc=$?
check "the monitor ends with 0 once the mouse is gone (exit $rc): $(cat "$out/monitor.out")" [ "$rc" -eq 0 ]
pids=""

# What the firmware received, from its log: the hold down and up, the home
# page usage (0x0223) and the status read that followed the profile switch.
"$ctl" --sim-state "$work/mouse.state" log >"$out/firmware.state-log" 2>&1
for report in "host->mouse 07 11 02" "host->mouse 07 11 00" "host->mouse 07 17 02 23" "mouse->host 07 00 5A 01"; do
  check "the firmware saw '$report'" contains "$out/firmware.state-log" "$report"
done
check "the profile the mouse switched to is kept: $(grep CurConfig "$config")" grep -q "^CurConfig=2" "$config"

# The node hangs up while the system still lists it (it may take a moment to
# take it out): the failed read alone must tell of the removal.
fifo2="$work/hands2"
mkfifo "$fifo2"
mouse --listed-after-unplug --control "$fifo2" --log "$out/listed.log" -- \
  "$ctl" --data-dir "$data" monitor >"$out/listed.out" 2>&1 &
monitor=$!
pids="$monitor"
check "the monitor starts on the second mouse: $(cat "$out/listed.out")" wait_for "$out/listed.out" "watching the mouse"
exec 3>"$fifo2"
echo unplug >&3
check "a hang-up of a node still listed is a removal: $(cat "$out/listed.out")" \
  wait_for "$out/listed.out" "mouse: removed"
exec 3>&-
wait "$monitor"
rc=$?
check "that monitor ends with 0 too (exit $rc)" [ "$rc" -eq 0 ]
pids=""
finish
