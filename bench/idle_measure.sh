#!/usr/bin/env bash
# What kx700 costs while nobody uses it: the real window on the simulated
# mouse under its own Xvfb, measured from /proc over a quiet spell.
#
#   bench/idle_measure.sh [STAGE_DIR] [SECONDS]
#
# For each scene it prints the process's CPU share (utime + stime of
# /proc/PID/stat against the wall clock) and its wakeups a second (voluntary
# plus non-voluntary context switches of all its threads, from
# /proc/PID/task/*/status). Scenes:
#   lighting  the Lighting page shown, its preview running
#   caret     the Buttons page with a blinking caret in a profile-name box
#   hidden    started with -HIDE, as the desktop's autostart starts it
#   hidraw    the same hidden start on the real path: the system's HID
#             backend on the mouse's firmware model behind a umockdev hidraw
#             node (the harness of tests/hidraw, next to the stage or named
#             by KX700_HIDRAW_HARNESS); also prints how long the program
#             took to end after SIGTERM
# Targets: lighting <= 0.25 % CPU and <= 40 wakeups/s; hidden (both) <= 6
# wakeups/s for the whole process.
# Figures, not a test: the machine's load moves them.
set -euo pipefail
stage="${1:-$(dirname "$0")/../build/release/stage}"
seconds="${2:-10}"
exe="$stage/kx700"
[ -x "$exe" ] || { echo "no kx700 in $stage (build it first)" >&2; exit 2; }
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }; done

work=$(mktemp -d)
pids=()
cleanup() {
  # shellcheck disable=SC2086
  kill ${pids[@]+"${pids[@]}"} 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fifo="$work/xvfb.fifo"
mkfifo "$fifo"
Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 30 number <"$fifo" || { echo "Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$number"

ticks=$(getconf CLK_TCK)

# Sum of the context switches of every thread of PID.
switches() {
  local total=0 f v
  for f in /proc/"$1"/task/*/status; do
    v=$(awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s + 0 }' "$f" 2>/dev/null || echo 0)
    total=$((total + v))
  done
  echo "$total"
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# wait_for SECONDS COMMAND...: until COMMAND succeeds, a tenth of a second apart.
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

start() {  # options...: starts kx700 on a fresh copy of the data, sets $app and $wid
  local data="$work/data-$#-$RANDOM"
  mkdir -p "$data"
  cp -r "$stage/skins" "$stage/constMacro.dat" "$data/"
  USER="idle-$$" XDG_RUNTIME_DIR="$work" "$exe" --data-dir "$data" --simulate "$@" >"$work/kx700.log" 2>&1 &
  app=$!
  pids+=("$app")
  found() { wid=$(xdotool search --name "KX700 Gaming Mouse" 2>/dev/null | head -n1); [ -n "$wid" ]; }
  wait_for 30 found || { echo "no window" >&2; cat "$work/kx700.log" >&2; exit 1; }
}
stop() { kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; }

area_centre() {  # number: the centre of a main-layout area, in window coordinates
  local line x y w h
  line=$(grep -a "^$1=" "$stage/skins/INI_EN/skin_main_en.ini" | tr -d '\r' | head -n1)
  IFS=, read -r _ x y w h _ <<<"${line#*=}"
  echo "$((x + w / 2)) $((y + h / 2))"
}

measure() {  # name
  sleep 2  # let start-up and the click's repaints pass
  local c0 s0 t0 c1 s1 t1
  c0=$(cpu_ticks "$app"); s0=$(switches "$app"); t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpu_ticks "$app"); s1=$(switches "$app"); t1=$(date +%s.%N)
  awk -v n="$1" -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
    'BEGIN { w = t1 - t0; printf "%-9s cpu %.3f %%  wakeups %.1f/s  (%d ticks, %d switches, %.1f s)\n", n, 100 * c / hz / w, s / w, c, s, w }'
}

start
read -r cx cy < <(area_centre 9)  # the Lighting tab
xdotool mousemove --window "$wid" "$cx" "$cy" click 1 mousemove --window "$wid" 5 300
measure lighting
stop

start
# A click in the first profile-name box ([EDIT] 0) puts the caret there.
line=$(sed -n '/^\[EDIT\]/,$p' "$stage/skins/INI_EN/skin_main_en.ini" | grep -a "^0=" | tr -d '\r' | head -n1)
IFS=, read -r _ x y w h _ <<<"${line#*=}"
xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2)) click 1 mousemove --window "$wid" 5 300
measure caret
stop

start -HIDE
measure hidden
stop

harness="${KX700_HIDRAW_HARNESS:-$stage/../tests/hidraw/umockdev_mouse}"
if [ ! -x "$harness" ]; then
  echo "hidraw    skipped: no harness at $harness (build with the tests)"
  exit 0
fi
data="$work/data-hidraw"
mkdir -p "$data"
cp -r "$stage/skins" "$stage/constMacro.dat" "$data/"
USER="idle-$$" XDG_RUNTIME_DIR="$work" "$harness" --state "$work/mouse.state" -- "$exe" --data-dir "$data" -HIDE \
  >"$work/kx700.log" 2>&1 &
pids+=($!)
# kx700 runs below the harness (which may start itself again under umockdev).
descendant() {  # pid name: the first descendant of pid called name
  local child found
  for child in $(pgrep -P "$1"); do
    if [ "$(cat "/proc/$child/comm" 2>/dev/null)" = "$2" ]; then echo "$child"; return 0; fi
    found=$(descendant "$child" "$2") && { echo "$found"; return 0; }
  done
  return 1
}
found_app() { app=$(descendant "${pids[-1]}" kx700); }
wait_for 30 found_app || { echo "kx700 did not start under the harness" >&2; cat "$work/kx700.log" >&2; exit 1; }
found() { wid=$(xdotool search --name "KX700 Gaming Mouse" 2>/dev/null | head -n1); [ -n "$wid" ]; }
wait_for 30 found || { echo "no window" >&2; cat "$work/kx700.log" >&2; exit 1; }
measure hidraw
# Ended: gone, or a zombie its parent has not collected yet.
running() { [ -e "/proc/$app" ] && [ "$(awk '{ print $3 }' "/proc/$app/stat" 2>/dev/null)" != Z ]; }
t0=$(date +%s%N)
kill -TERM "$app"
until ! running; do sleep 0.005; done
t1=$(date +%s%N)
echo "hidraw    ended $(( (t1 - t0) / 1000000 )) ms after SIGTERM"

