#!/usr/bin/env bash
# Run by window.sh inside the harness, so the window and kx700ctl see the same
# fake node. Prints "window: up" and "after unplug: ..." for window.sh.
set -uo pipefail
"$kx700" --data-dir "$data" >"$out/kx700.log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null' EXIT
wid=$(timeout 20 xdotool search --sync --onlyvisible --name "KX700 Gaming Mouse" | head -n1)
[ -n "$wid" ] || { echo "no window: $(cat "$out/kx700.log")"; exit 1; }
echo "window: up"

"$ctl" --data-dir "$data" apply >"$out/apply.out" 2>"$out/apply.err"
echo "apply: exit $?"

# Today the window may end when the mouse goes; what it does is recorded.
echo unplug >"$hands"
for _ in $(seq 100); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$app" 2>/dev/null; then
  echo "after unplug: still running after 5 s"
else
  wait "$app"
  echo "after unplug: ended with exit $?"
fi
exit 0
