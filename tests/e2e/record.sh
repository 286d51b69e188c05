#!/usr/bin/env bash
# End to end: a macro recorded from the keyboard through the window's real
# keyboard grab, assigned to a button and applied. Under Xvfb, xdotool makes
# a new macro in the first group, types its name into the list, records
# A and B pressed and released (the keys go to the grab, not to the focused
# name box), assigns the macro to button 1 through the button popup's macro
# sub-menus and applies. The program is ended with SIGTERM, which keeps the
# simulated mouse's state; kx700ctl then reads the macro out of its memory.
set -euo pipefail
exe="$1"; ctl="$2"; stage="$3"; out="${4:-$(mktemp -d)}"
source "$(dirname "$0")/common.sh"
state="$out/mouse.state"
rm -f "$state"
e2e_start "$exe" "$stage" "$out" --sim-state "$state"
macros="$work/skins/INI_EN/macro"

# A click on the centre of an area. The window takes the X server's events
# in order, so a later click or key reaches the page this one left.
click() {  # layout file, area number
  local x y w h; read -r x y w h < <(area "$1" "$2")
  xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2)) click 1
}
macro_count() { grep -a '^macroNum=' "$macros/Office.dat" | tr -d '\r' | cut -d= -f2; }
macro_value() { grep -a "^$index=" "$macros/Office.dat" | tr -d '\r' | cut -d= -f2; }
# Fields 20.. of a macro value: run mode, repeat count (2), event count (2).
events() { local value; value=$(macro_value); echo $((10#${value:69:3} + 256 * 10#${value:72:3})); }

click skin_main_en.ini 8                      # the Macros tab
before=$(macro_count)
index=$before
click skin_mac_en.ini 6                       # New macro: its name is typed at once
xdotool type --delay 40 "Ab"
xdotool key Return
one_more() { [ "$(macro_count)" = $((before + 1)) ]; }
wait_for 20 "no new macro in Office.dat" one_more

# Record: the button shows the recording once the press is handled, and the
# keyboard grab is taken in that same press. The pointer rests on it first,
# so that its hovered look is not taken for the recording.
read -r rx ry rw rh < <(area skin_mac_en.ini 5)
record=($((X + rx)) $((Y + ry)) "$rw" "$rh")
shot before-hover
xdotool mousemove --window "$wid" $((rx + rw / 2)) $((ry + rh / 2))
wait_for 20 "Record does not light up under the pointer" changed "$out/before-hover.png" "${record[@]}"
cp "$out/now.png" "$out/before-record.png"
xdotool click 1
wait_for 20 "Record does not show a recording" changed "$out/before-record.png" "${record[@]}"
cp "$out/now.png" "$out/recording.png"
# The pauses are how long a key is held and the time between keys, as typed.
xdotool keydown a; sleep 0.08; xdotool keyup a; sleep 0.15
xdotool keydown b; sleep 0.08; xdotool keyup b; sleep 0.2
click skin_mac_en.ini 5                       # Stop
saved() { [ -n "$(macro_value)" ] && [ "$(events)" = 4 ]; }
wait_for 20 "the recorded macro is not in Office.dat with 4 events" saved
shot recorded

# Button 1's popup: row 9 lists the groups, the group lists its macros.
click skin_main_en.ini 6                      # the Buttons tab
read -r fx fy fw fh < <(area skin_main_en.ini 21)
buttons_page() { same "$out/start.png" $((X + fx)) $((Y + fy)) "$fw" "$fh"; }
wait_for 20 "the Buttons page did not come back" buttons_page
cp "$out/now.png" "$out/buttons.png"
row=24
px=$((X + fx + 1)); py=$((Y + fy + fh))
groups=$(grep -a '^macGrpNum=' "$macros/macroGrp.ini" | tr -d '\r' | cut -d= -f2)
sx=$((px + 171)); sy=$((py + (9 - groups) * row))
mx=$((sx + 160)); my=$sy
xdotool mousemove --window "$wid" $((fx + fw / 2)) $((fy + fh / 2)) click 1
wait_for 20 "no popup under the field" changed "$out/buttons.png" "$px" "$py" 171 $((11 * row))
xdotool mousemove $((px + 60)) $((py + 8 * row + row / 2))          # row 9
wait_for 20 "no group list beside row 9" changed "$out/buttons.png" "$sx" "$sy" 160 $((groups * row))
xdotool mousemove $((sx + 60)) $((sy + row / 2))                     # group 1
wait_for 20 "no macro list beside group 1" changed "$out/buttons.png" "$mx" "$my" 160 $(((index + 1) * row))
cp "$out/now.png" "$out/macro-menu.png"
xdotool mousemove $((mx + 60)) $((my + index * row + row / 2)) click 1  # the new macro
wait_for 20 "the macro list stayed open after the choice" same "$out/buttons.png" "$mx" "$my" 160 $(((index + 1) * row))
cp "$out/now.png" "$out/assigned.png"

click skin_main_en.ini 3                      # Apply
k1() { grep -a -A40 '^\[Config0\]' "$work/skins/config/config.ini" | grep -a -m1 '^K1=' | tr -d '\r'; }
applied() { alive; [ "$(k1)" = "K1=$((256 + index))" ]; }
wait_for 20 "config.ini does not hold K1=$((256 + index)) after the apply" applied
kill -TERM "$app"
wait_for 20 "kx700 did not end on SIGTERM" ended
wait "$app" || true
app=

"$ctl" --sim-state "$state" --data-dir "$work" describe >"$out/describe.txt" 2>&1 || fail "kx700ctl describe failed"
line=$(sed -n '/^profile slot 0:/,/^profile slot 1:/p' "$out/describe.txt" | grep 'button 1 (code 2)') ||
  fail "describe names no button 1"
block=$(sed -n 's/.*macro, block at \(0x[0-9A-F]*\) with 4 events.*/\1/p' <<<"$line")
[ -n "$block" ] || fail "button 1 is not the 4-event macro: $line"
# The block's first elements press and release the usages of A (04) and B (05).
bytes=$(grep "^  $block: 4 events, starts" "$out/describe.txt") || fail "no macro block at $block"
[[ "$bytes" =~ \ 04\ .*\ 04\ .*\ 05 ]] || fail "the block does not hold A and B: $bytes"
grep -q '^protocol faults: 0 ' "$out/describe.txt" || fail "$(grep '^protocol faults' "$out/describe.txt")"
echo "1 passed, 0 failed"
