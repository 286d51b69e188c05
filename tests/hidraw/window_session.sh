#!/usr/bin/env bash
# Run by window.sh inside the harness, so the window and kx700ctl see the same
# fake node. Prints what it saw, one line per step, for window.sh.
set -uo pipefail
"$kx700" --data-dir "$data" >"$out/kx700.log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null' EXIT
wid=$(timeout 20 xdotool search --sync --onlyvisible --name "KX700 Gaming Mouse" | head -n1)
[ -n "$wid" ] || { echo "no window: $(cat "$out/kx700.log")"; exit 1; }
echo "window: up"

"$ctl" --data-dir "$data" apply >"$out/apply.out" 2>"$out/apply.err"
echo "apply: exit $?"

# Unplugged: the window stays and waits for the mouse; plugged in again (a new
# node), it reconnects and kx700ctl's apply goes through it once more.
# wait_log TEXT: until the window's log holds TEXT, at most 10 s.
wait_log() {
  for _ in $(seq 200); do
    grep -qF -- "$1" "$out/kx700.log" && return 0
    kill -0 "$app" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
echo unplug >"$hands"
if wait_log "the mouse was unplugged"; then
  echo "after unplug: waiting"
else
  echo "after unplug: no word of it"
fi
"$ctl" --data-dir "$data" apply >"$out/apply-away.out" 2>"$out/apply-away.err"
echo "apply while away: exit $?"
if kill -0 "$app" 2>/dev/null; then echo "after unplug: still running"; else echo "after unplug: ended"; fi

echo plug >"$hands"
if wait_log "the mouse is back"; then echo "after plug: back"; else echo "after plug: not back"; fi
"$ctl" --data-dir "$data" apply >"$out/apply-again.out" 2>"$out/apply-again.err"
echo "apply after plug: exit $?"
if kill -0 "$app" 2>/dev/null; then echo "at the end: still running"; else echo "at the end: ended"; fi
exit 0
