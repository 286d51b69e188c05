#!/usr/bin/env bash
# End to end: the real kx700 on the simulated mouse under Xvfb. xdotool opens
# the button popup of button 2 (right), rests on "Multimedia", chooses the
# sub-menu's third row (Mail, function 24), then releases over Apply. On
# screen the popup and its sub-menu appear where they belong, close after the
# choice, and the field shows another function; after the apply config.ini
# holds the function and kx700ctl describes it.
set -euo pipefail
exe="$1"; ctl="$2"; stage="$3"; out="${4:-$(mktemp -d)}"
source "$(dirname "$0")/common.sh"
state="$out/mouse.state"
rm -f "$state"
e2e_start "$exe" "$stage" "$out" --sim-state "$state"
config="$work/skins/config/config.ini"

read -r fx fy fw fh < <(main_area 21)
row=24                                   # popup rows: menu1 picture height / 15
px=$((X + fx + 1)); py=$((Y + fy + fh))  # the popup's top left on screen
sx=$((px + 171)); sy=$((py + row))       # the sub-menu of row 8 starts one row down

popup=("$px" "$py" 171 $((11 * row)))
submenu=("$sx" "$sy" 160 $((10 * row)))
field=($((X + fx)) $((Y + fy)) "$fw" "$fh")
shot before
xdotool mousemove --window "$wid" $((fx + fw / 2)) $((fy + fh / 2)) click 1
wait_for 20 "no popup under the field" changed "$out/before.png" "${popup[@]}"
# Row 8 is hovered once the popup is there to take the pointer.
xdotool mousemove $((px + 60)) $((py + 7 * row + row / 2))
wait_for 20 "no sub-menu beside row 8" changed "$out/before.png" "${submenu[@]}"
cp "$out/now.png" "$out/open.png"
xdotool mousemove $((sx + 60)) $((sy + 2 * row + row / 2)) click 1
wait_for 20 "the sub-menu stayed open after the choice" same "$out/before.png" "${submenu[@]}"
wait_for 20 "the field still shows the old function" changed "$out/before.png" "${field[@]}"
cp "$out/now.png" "$out/chosen.png"

read -r ax ay aw ah < <(main_area 3)
xdotool mousemove --window "$wid" $((ax + aw / 2)) $((ay + ah / 2)) click 1
k1() { grep -a -A40 '^\[Config0\]' "$config" | grep -a -m1 '^K1=' | tr -d '\r'; }
applied() { alive; [ "$(k1)" = "K1=24" ]; }
wait_for 20 "config.ini does not hold K1=24 after apply" applied
"$ctl" --data-dir "$work" settings >"$out/settings.txt" 2>&1 || fail "kx700ctl settings failed"
sed -n '/^profile slot 0/,/^profile slot 1/p' "$out/settings.txt" | grep -q 'button 1 (code 2): function 24' ||
  fail "kx700ctl does not describe button 1 as function 24"
echo "1 passed, 0 failed"
