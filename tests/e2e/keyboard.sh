#!/usr/bin/env bash
# End to end with the keyboard alone: the real kx700 on the simulated mouse
# under Xvfb, driven by xdotool key. Escape closes the warning and a popup.
# Tab walks to button 2's field, Enter
# opens its popup, the arrows go into "Multimedia" and Enter takes Mail
# (function 24); the Performance tab, level 3's bar to its end (4800 CPI)
# and level 3 made current; the Lighting tab, the mode list and its third
# row ("Constantly", mode 2); then Apply. The simulated mouse then holds all
# three. The first Tab draws the focus ring round the first page tab.
set -euo pipefail
exe="$1"; ctl="$2"; stage="$3"; out="${4:-$(mktemp -d)}"
source "$(dirname "$0")/common.sh"
state="$out/mouse.state"
rm -f "$state"
e2e_start "$exe" "$stage" "$out" --sim-state "$state"
config="$work/skins/config/config.ini"

# The keyboard goes to the window (no window manager here to give it).
xdotool windowfocus --sync "$wid"
keys() { xdotool key --delay 40 "$@"; }
times() { local n="$1" k="$2" r=(); for ((i = 0; i < n; i++)); do r+=("$k"); done; echo "${r[@]}"; }

# The popups' windows are titled as their class.
no_popup() { ! xdotool search --onlyvisible --name '^MainMenuDlg$' >/dev/null 2>&1; }

read -r tx ty tw th < <(main_area 6)
tab=($((X + tx - 5)) $((Y + ty - 5)) $((tw + 10)) $((th + 10)))
shot before
keys Tab
wait_for 20 "no focus ring round the first page tab" changed "$out/before.png" "${tab[@]}"
cp "$out/now.png" "$out/focus_ring.png"

# The Buttons page's walk: tabs 0-3, profiles and names 4-9, Import, Export,
# Reset 10-12, the fields of buttons 1-7 from 13.
# Button 1 holds profile 1's only left click: its field warns first, and
# Escape closes the warning with nothing opened.
read -r gx gy gw gh < <(main_area 20)
warning=($((X + gx + 1)) $((Y + gy + gh + 4)) 380 176)
keys $(times 13 Tab) Return
wait_for 20 "Enter on button 1's field showed no warning" changed "$out/before.png" "${warning[@]}"
keys Escape
wait_for 20 "Escape left the warning open" same "$out/before.png" "${warning[@]}"
no_popup || fail "the warning's Escape opened the popup"

read -r fx fy fw fh < <(main_area 21)
field=($((X + fx)) $((Y + fy)) "$fw" "$fh")
keys Tab Return
# Below the focus ring, which stays round the field.
popup=($((X + fx + 1)) $((Y + fy + fh + 4)) 171 $((11 * 24 - 4)))
wait_for 20 "Enter opened no popup under button 2's field" changed "$out/before.png" "${popup[@]}"
keys Escape
wait_for 20 "Escape left the popup open" no_popup
keys Return
wait_for 20 "Enter opened no popup again" changed "$out/before.png" "${popup[@]}"
keys $(times 8 Down) Right Down Down Return
wait_for 20 "the popup stayed open after Enter" no_popup
wait_for 20 "the field still shows the old function" changed "$out/before.png" "${field[@]}"

# Back to the Performance tab (index 1), onto it. Its walk: tabs 0-3, then
# per level its switch, its selector and its bar.
keys $(times 13 shift+Tab) Return
read -r bx by bw bh < <(area skin_advance_en.ini 68)
bar=($((X + bx)) $((Y + by)) "$bw" "$bh")
wait_for 20 "Enter on the tab showed no Performance page" changed "$out/before.png" "${bar[@]}"
shot advanced
keys $(times 11 Tab) End
wait_for 20 "End did not move level 3's bar" changed "$out/advanced.png" "${bar[@]}"
keys shift+Tab Return

# The Lighting tab (index 3), then its first control, the mode selector.
keys $(times 8 shift+Tab) Return
read -r mx my mw mh < <(area skin_color_en.ini 35)
shot led_before
keys Tab Return
list=($((X + mx)) $((Y + my + mh + 4)) 160 $((5 * 24 - 4)))
wait_for 20 "Enter opened no lighting-mode list" changed "$out/led_before.png" "${list[@]}"
keys Down Down Down Return
wait_for 20 "the lighting-mode list stayed open" no_popup

# Apply: from the selector back past the tabs, round to the header's
# buttons (close, hide, minimise, EN, 中文) and onto Apply.
keys $(times 10 shift+Tab) Return
k1() { grep -a -A40 '^\[Config0\]' "$config" | grep -a -m1 '^K1=' | tr -d '\r'; }
applied() { alive; [ "$(k1)" = "K1=24" ]; }
wait_for 30 "config.ini does not hold K1=24 after Apply" applied

# The simulated mouse is kept in its state file when the window ends.
kill -TERM "$app"
wait_for 20 "kx700 did not end on SIGTERM" ended
"$ctl" --data-dir "$work" --sim-state "$state" describe >"$out/describe.txt" 2>&1 || fail "kx700ctl describe failed"
sed -n '/^profile slot 0/,/^profile slot 1/p' "$out/describe.txt" | grep -q 'button 1 (code 2): multimedia key, consumer usage 0x018A' ||
  fail "the mouse's button 2 is not Mail: $(cat "$out/describe.txt")"
grep -q '^CPI levels: 800 1600 4800\* 3200$' "$out/describe.txt" ||
  fail "the mouse's CPI levels are not 800 1600 4800* 3200: $(grep CPI "$out/describe.txt")"
grep -q '^lighting: mode 2,' "$out/describe.txt" || fail "the mouse's lighting mode is not 2: $(grep lighting "$out/describe.txt")"
echo "1 passed, 0 failed"
