#!/usr/bin/env bash
# End to end: no message box of a recording traps the keyboard. Under Xvfb the
# recording holds the real keyboard grab. A press the recording refuses shows
# "Recording"; Escape closes it and is not recorded, and the recording goes
# on. Then sixty key presses (120 key messages) go past the limit of 110: one
# "More than limit!" box, closed with Enter; the recording has ended with the
# 110 events saved, and the next press on "New macro" makes a macro instead of
# being refused.
set -euo pipefail
exe="$1"; stage="$2"; out="${3:-$(mktemp -d)}"
source "$(dirname "$0")/common.sh"
e2e_start "$exe" "$stage" "$out" --simulate
macros="$work/skins/INI_EN/macro"

# A click on the centre of an area. The window takes the X server's events
# in order, so a later click or key reaches the page this one left.
click() {  # layout file, area number
  local x y w h; read -r x y w h < <(area "$1" "$2")
  xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2)) click 1
}
boxes() { xdotool search --onlyvisible --name '^kx700$' 2>/dev/null | wc -l; }  # captioned with the program's name
boxes_shown() { [ "$(boxes)" = "$1" ]; }
# One box up, and it has the keyboard: a key now goes to it.
box_has_keyboard() {
  local box; box=$(xdotool search --onlyvisible --name '^kx700$' 2>/dev/null | head -n1)
  [ "$(boxes)" = 1 ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ]
}
field() {  # a 16-bit field of macro 0 of Office.dat: position of its low byte
  local value; value=$(grep -a '^0=' "$macros/Office.dat" | tr -d '\r' | cut -d= -f2)
  echo $((10#${value:$((3 * $1)):3} + 256 * 10#${value:$((3 * $1 + 3)):3}))
}
events_are() { [ "$(field 23)" = "$1" ]; }
macro_count() { grep -a '^macroNum=' "$macros/Office.dat" | tr -d '\r' | cut -d= -f2; }

click skin_main_en.ini 8                      # the Macros tab: Office, its first macro selected
click skin_mac_en.ini 5                       # Record
click skin_mac_en.ini 6                       # New macro: refused while recording
wait_for 20 "no \"Recording\" box with the keyboard after a refused press" box_has_keyboard
shot recording-notice
xdotool key Escape
wait_for 20 "the \"Recording\" box stayed after Escape" boxes_shown 0
xdotool type --delay 60 q
click skin_mac_en.ini 5                       # Stop
wait_for 20 "the macro does not hold the 2 events of q: a closing key was recorded, or q was not" events_are 2

click skin_mac_en.ini 5                       # Record again
before=$(macro_count)
xdotool type --delay 30 "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwx"
wait_for 20 "no \"More than limit!\" box with the keyboard" box_has_keyboard
boxes_shown 1 || fail "$(boxes) message boxes shown, not 1"
shot limit
xdotool key Return
wait_for 20 "the \"More than limit!\" box stayed after Enter" boxes_shown 0
wait_for 20 "the macro does not hold the 110 events up to the limit" events_are 110
click skin_mac_en.ini 6                       # New macro: the recording has ended, so it is made
xdotool key Return
one_more() { [ "$(macro_count)" = $((before + 1)) ]; }
wait_for 20 "no new macro after the limit" one_more
[ "$(boxes)" = 0 ] || fail "a press after the limit was refused"
kill -0 "$app" || fail "kx700 died"
echo "1 passed, 0 failed"
