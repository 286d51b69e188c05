#!/usr/bin/env bash
# End to end: the simulated mouse's panel drives the real kx700 under Xvfb on
# a session bus of the test's own. Volume up is assigned to button 3 in the
# window and applied; "Button 3" in the panel presses the mouse's button and
# the host answers with the consumer report (in the state file after exit).
# The panel's profile switches move the window's profile buttons and raise a
# note through org.freedesktop.Notifications, each replacing the one before;
# without the service the note is a window of our own. Unplugged from the
# panel, the window stays and says so; plugged in again, Apply reaches it.
set -euo pipefail
exe="$1"; ctl="$2"; stage="$3"; listener_exe="$4"; out="${5:-$(mktemp -d)}"
source "$(dirname "$0")/common.sh"
mkdir -p "$out"
state="$out/mouse.state"
rm -f "$state" "$out/notes.txt"

# A private session bus with a notification service that prints what it gets.
bus_info=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus_info")
bus_pid=$(sed -n 2p <<<"$bus_info")
"$listener_exe" >"$out/notes.txt" 2>&1 &
listener=$!
trap 'kill "$listener" "$bus_pid" 2>/dev/null || true' EXIT
listening() { grep -q '^ready' "$out/notes.txt"; }
wait_for 20 "the notification listener did not start: $out/notes.txt" listening

e2e_start "$exe" "$stage" "$out" --sim-state "$state" --sim-panel
trap 'kill "$listener" "$bus_pid" 2>/dev/null || true; e2e_cleanup' EXIT
config="$work/skins/config/config.ini"

panel_shown() { alive; panel=$(xdotool search --onlyvisible --name "KX700 simulated mouse" 2>/dev/null | head -n1); [ -n "$panel" ]; }
wait_for 30 "no panel" panel_shown
# Out of the way of button 3's field, its popup and Apply.
xdotool windowmove "$panel" 0 240
panel_moved() { [ "$(xdotool getwindowgeometry --shell "$panel" | grep -E '^(X|Y)=' | tr '\n' ' ')" = "X=0 Y=240 " ]; }
wait_for 20 "the panel did not move out of the way" panel_moved
panel_at() {  # x y inside the panel -> a click there
  xdotool mousemove --window "$panel" "$1" "$2" click 1
}
# Whether the panel now differs from a picture of it: file x y w h
panel_changed() { import -window "$panel" "$out/panel-now.png"; [ "$(crop "$1" "$2" "$3" "$4" "$5")" != "$(crop "$out/panel-now.png" "$2" "$3" "$4" "$5")" ]; }
config_has() { grep -a -A40 '^\[Config0\]' "$config" | grep -a -m1 "^${1%%=*}=" | tr -d '\r' | grep -qx "$1"; }
notes_have() { grep -q "$1" "$out/notes.txt"; }

# Volume up (multimedia row 8, its fourth entry) on button 3 (area 22), then Apply.
read -r fx fy fw fh < <(main_area 22)
row=24
px=$((X + fx + 1)); py=$((Y + fy + fh))
sx=$((px + 171)); sy=$((py + row))
shot before-popup
xdotool mousemove --window "$wid" $((fx + fw / 2)) $((fy + fh / 2)) click 1
wait_for 20 "no popup under button 3's field" changed "$out/before-popup.png" "$px" "$py" 171 $((11 * row))
xdotool mousemove $((px + 60)) $((py + 7 * row + row / 2))
wait_for 20 "no sub-menu beside row 8" changed "$out/before-popup.png" "$sx" "$sy" 160 $((10 * row))
xdotool mousemove $((sx + 60)) $((sy + 3 * row + row / 2)) click 1
wait_for 20 "the sub-menu stayed open after the choice" same "$out/before-popup.png" "$sx" "$sy" 160 $((10 * row))
read -r ax ay aw ah < <(main_area 3)
xdotool mousemove --window "$wid" $((ax + aw / 2)) $((ay + ah / 2)) click 1
wait_for 20 "config.ini does not hold K2=25 after apply" config_has K2=25

# Button 3 in the panel (its centre: 10 + 2 * 88 + 41, 30 + 14).
import -window "$panel" "$out/panel-before.png"
panel_at 227 44
wait_for 20 "the panel's log and counters did not change after the button" panel_changed "$out/panel-before.png" 326 262 304 290
cp "$out/panel-now.png" "$out/panel-after.png"

# Profile 2 in the panel (10 + 88 + 41, 88 + 14): the window follows, a note comes.
read -r qx qy qw qh < <(main_area 12)
shot profile-before
panel_at 139 102
wait_for 20 "the window's Profile 2 did not light up" changed "$out/profile-before.png" $((X + qx)) $((Y + qy)) "$qw" "$qh"
cp "$out/now.png" "$out/profile-after.png"
current_is_2() { [ "$(grep -a -m1 '^CurConfig=' "$config" | tr -d '\r')" = "CurConfig=2" ]; }
wait_for 20 "config.ini does not say CurConfig=2 after the mouse's switch" current_is_2
wait_for 20 "no note for profile 2 (the listener's log: $out/notes.txt)" \
  notes_have '^notify replaces=0 id=1 timeout=1500 summary=Profile 2'

# Profile 3: the note replaces the first one.
panel_at 227 102
wait_for 20 "the second note does not replace the first (the listener's log: $out/notes.txt)" \
  notes_have '^notify replaces=1 id=2 timeout=1500 summary=Profile 3'

# Without the service: our own note near the bottom of the screen.
kill "$listener"
wait "$listener" 2>/dev/null || true
no_service() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q 'boolean false'
}
wait_for 20 "the notification service is still on the bus" no_service
panel_at 51 102
# The note stays up for 1.5 s once shown.
note_shown() { note=$(xdotool search --onlyvisible --name "KX700 note" 2>/dev/null | head -n1); [ -n "$note" ]; }
wait_for 20 "no note window without the notification service" note_shown
eval "$(xdotool getwindowgeometry --shell "$note" | sed 's/^/NOTE_/')"
[ "$NOTE_Y" -gt 400 ] || fail "the note is not near the bottom of the screen (y $NOTE_Y)"
import -window root "$out/note.png"

# Unplug in the panel (10 + 41, 204 + 14): the window stays and says so under
# its header, and refuses to apply; plugged in again, it takes the mouse up
# and applies. kx700ctl apply is handed to the window, which answers when done.
logged() { grep -qF "$1" "$out/kx700.log"; }
run_ctl() { USER="e2e-$$" XDG_RUNTIME_DIR="$work" "$ctl" --data-dir "$work" --sim-state "$state" "$@"; }
shot before-unplug
panel_at 51 218
wait_for 20 "the window said nothing of the unplug: $(cat "$out/kx700.log")" logged "the mouse was unplugged"
wait_for 20 "no line under the header while the mouse is away" \
  changed "$out/before-unplug.png" $((X + 240)) $((Y + 60)) 480 28
cp "$out/now.png" "$out/unplugged.png"
if run_ctl apply >"$out/apply-away.out" 2>&1; then fail "an apply went through while the mouse was away"; fi
grep -q "the mouse is unplugged" "$out/apply-away.out" || fail "the refusal does not say why: $(cat "$out/apply-away.out")"
alive
panel_at 51 218
wait_for 20 "the window did not take the mouse up again: $(cat "$out/kx700.log")" logged "the mouse is back"
wait_for 20 "the line under the header stayed after the mouse came back" \
  same "$out/before-unplug.png" $((X + 240)) $((Y + 60)) 480 28
run_ctl apply >"$out/apply-back.out" 2>&1 || fail "no apply after the mouse came back: $(cat "$out/apply-back.out")"

# The host's answer is in the state file once kx700 has ended.
kill -TERM "$app"
wait "$app" 2>/dev/null || true
app=
"$ctl" --sim-state "$state" log >"$out/log.txt" || fail "kx700ctl log failed"
grep -q 'host->mouse 07 17 00 E9' "$out/log.txt" || fail "no consumer report (volume up) in the state file's log"
"$ctl" --sim-state "$state" describe >"$out/describe.txt" || fail "kx700ctl describe failed"
grep -q "programming finished 2 times" "$out/describe.txt" || fail "the apply after the mouse came back did not reach it"
echo "1 passed, 0 failed"
