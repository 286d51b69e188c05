#!/usr/bin/env bash
# End to end on Wayland: the colour picker of a Lighting page swatch opens as
# a popup right under the swatch and takes the keyboard (Left dims the red
# level, Enter is OK); Escape and a press outside close it with the colour as
# it was; the window's apply then saves the chosen levels.
set -euo pipefail
exe="$1"; stage="$2"; out="${3:-$(mktemp -d)}"
source "$(dirname "$0")/wayland_common.sh"
# Custom colours on, in Constantly: the swatches show the user colours.
own=$(mktemp -d)
trap 'rm -rf "$own"' EXIT
cp -r "$stage/skins" "$stage/constMacro.dat" "$own/"
sed -i 's/^LED_USER_COLER_EN=.*/LED_USER_COLER_EN=1/; s/^LED_TYPE=.*/LED_TYPE=2/; s/^CYC_7COL_EN=.*/CYC_7COL_EN=127/;
        s/^LED_USER1_R=.*/LED_USER1_R=0/; s/^LED_USER1_G=.*/LED_USER1_G=15/; s/^LED_USER1_B=.*/LED_USER1_B=0/' \
  "$own/skins/config/config.ini"
wl_start "$exe" "$own" "$out" --simulate
trap 'e2e_cleanup; rm -rf "$own"' EXIT
config="$work/skins/config/config.ini"

read -r tx ty tw th <<<"$(area skin_main_en.ini 9)"   # the Lighting tab
click_at $((X + tx + tw / 2)) $((Y + ty + th / 2))
read -r sx sy sw sh <<<"$(area skin_color_en.ini 1)"  # colour 2's swatch
# The swatch's colour, read left of and above where it is clicked: the
# pointer's arrow is drawn down and right of its tip, so the pointer is not
# parked (while the picker is open weston draws no pointer outside it, and
# a park could never see it arrive).
swatch() { shot swatch; pixel "$out/swatch.png" $((X + sx + sw / 4)) $((Y + sy + sh / 4)); }
swatch_is() { [ "$(swatch)" = "$1" ]; }
wait_for 20 "the Lighting page does not show colour 2 as 255,15,255" swatch_is 255,15,255
cp "$out/swatch.png" "$out/page.png"

# The picker's top edge carries the skin's accent line from 12 pixels in;
# the point read is below the reach of the pointer's arrow on the swatch.
line_x=$((X + sx + 30)); line_y=$((Y + sy + sh + 8))
# The picker is drawn before weston gives it the keyboard, and a key sent in
# between goes to the window below. Only a picker that holds the keyboard
# frames its focused level bar in the accent colour (grey otherwise), so a
# column through the bars, right of every bar's chosen cell, shows when the
# keys will reach it.
keys_x=$((line_x + 209))
picker_open() {
  shot picker
  [ "$(pixel "$out/picker.png" "$line_x" "$line_y")" = "1,255,246" ] &&
    convert "$out/picker.png" -crop 1x120+"$keys_x"+$((line_y + 5)) +repage txt:- | grep -q '(1,255,246)'
}
picker_gone() { shot gone; [ "$(pixel "$out/gone.png" "$line_x" "$line_y")" = "$(pixel "$out/page.png" "$line_x" "$line_y")" ]; }
open_picker() {
  click_at $((X + sx + sw / 2)) $((Y + sy + sh / 2))
  wait_for 20 "no picker holding the keyboard under the swatch" picker_open
}

open_picker
xdotool key Left Return
wait_for 20 "the picker stayed open after Enter" picker_gone
wait_for 20 "Left and Enter did not make colour 2 239,15,255" swatch_is 239,15,255

open_picker
xdotool key Left Escape
wait_for 20 "the picker stayed open after Escape" picker_gone
[ "$(swatch)" = "239,15,255" ] || fail "Escape changed colour 2 to $(swatch)"

open_picker
xdotool key Left
click_at $((X + WIDTH - 120)) $((Y + 300))  # the key reaction panel, outside the picker
wait_for 20 "the picker stayed open after a press outside" picker_gone
[ "$(swatch)" = "239,15,255" ] || fail "closing changed colour 2 to $(swatch)"

read -r ax ay aw ah <<<"$(area skin_main_en.ini 3)"   # Apply
click_at $((X + ax + aw / 2)) $((Y + ay + ah / 2))
saved() { grep -aq '^LED_USER1_R=1' "$config"; }
wait_for 20 "the apply did not save LED_USER1_R=1" saved
echo "1 passed, 0 failed"
