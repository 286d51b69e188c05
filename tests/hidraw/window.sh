#!/usr/bin/env bash
# The window (no --simulate) on the fake mouse, under Xvfb: it starts on the
# hidraw node, kx700ctl apply beside it is handed to the window and applies
# through it; unplugged, the window stays and waits, and once the mouse is
# plugged in again (a new node) it reconnects and applies once more.
# The window and kx700ctl must share the fake node, so both run inside one
# harness, from window_session.sh.
source "$(dirname "$0")/common.sh"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb and xdotool are needed"; exit 77; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$out/xvfb.log" &
pids="$!"
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { fail "Xvfb gave no display: $(cat "$out/xvfb.log")"; finish; exit 1; }
export DISPLAY=":$(cat "$work/display")"

ref="$work/ref"
cp -r "$data" "$ref"
sim_ctl "$work/ref.state" "$ref" apply >/dev/null 2>&1 || fail "the simulated apply failed"
memory_of "$work/ref.state" "$work/ref.mem"

mkfifo "$work/hands"
export kx700 ctl data out hands="$work/hands"
deadline=60 mouse --control "$work/hands" --state "$work/mouse.state" --log "$out/firmware.log" -- \
  bash "$(dirname "$0")/window_session.sh" >"$out/session.out" 2>&1
rc=$?
check "the session ran (exit $rc): $(cat "$out/session.out")" [ "$rc" -eq 0 ]
check "the window came up on the fake mouse" contains "$out/session.out" "window: up"
check "kx700ctl apply was answered by the window: $(cat "$out/apply.out" "$out/apply.err" 2>/dev/null)" \
  grep -q "^applied: .*(by the running kx700)" "$out/apply.out"
memory_of "$work/mouse.state" "$work/mouse.mem"
check "the window's apply left the reference image" cmp "$work/ref.mem" "$work/mouse.mem"
check "the window programmed the mouse through hidraw" \
  grep -q "programming finished [1-9]" <("$ctl" --sim-state "$work/mouse.state" describe)
check "the window waited for the unplugged mouse: $(cat "$out/session.out")" \
  grep -qx "after unplug: waiting" "$out/session.out"
check "the window stayed after the unplug" grep -qx "after unplug: still running" "$out/session.out"
check "kx700ctl apply while the mouse was away failed: $(cat "$out/apply-away.err" 2>/dev/null)" \
  grep -qx "apply while away: exit 1" "$out/session.out"
check "the window reconnected to the new node: $(cat "$out/kx700.log")" grep -qx "after plug: back" "$out/session.out"
check "kx700ctl apply after the plug went through the window: $(cat "$out/apply-again.out" "$out/apply-again.err" 2>/dev/null)" \
  grep -q "^applied: .*(by the running kx700)" "$out/apply-again.out"
check "the window still ran at the end" grep -qx "at the end: still running" "$out/session.out"
check "the firmware saw the node come back" contains "$out/firmware.log" "the node is back"
memory_of "$work/mouse.state" "$work/mouse.mem"
check "the apply after the plug left the reference image" cmp "$work/ref.mem" "$work/mouse.mem"
check "the firmware finished programming twice" \
  grep -q "programming finished 2" <("$ctl" --sim-state "$work/mouse.state" describe)
finish
