#!/usr/bin/env bash
# End to end: the real kx700 on the simulated mouse under Xvfb. xdotool clicks
# through the four tabs; every page must look different and the program must
# still be alive and answering afterwards.
set -euo pipefail
exe="$1"; stage="$2"; out="${3:-$(mktemp -d)}"
source "$(dirname "$0")/common.sh"
e2e_start "$exe" "$stage" "$out" --simulate

# Tab centres from the English layout file: header areas 6 to 9.
centre() { local x y w h; read -r x y w h < <(main_area "$1"); echo "$((x + w / 2)) $((y + h / 2))"; }
# The page below the tabs (a hovered tab looks different): file file -> how
# many of its pixels differ. A page is another one when far more than a
# blinking text cursor differs.
read -r _ ty _ th < <(main_area 6)
page_diff() { pixels_differ "$1" "$2" "$X" $((Y + ty + th)) "$WIDTH" $((HEIGHT - ty - th)); }
other_page() { [ "$(page_diff "$1" "$2")" -gt 1000 ]; }
# Another page is shown once it is another one than each page before.
new_page() {
  shot now
  local seen
  for seen in "$@"; do other_page "$seen" "$out/now.png" || return 1; done
}

shown=("$out/empty.png")
for tab in 6 7 8 9; do
  read -r cx cy < <(centre "$tab")
  xdotool mousemove --window "$wid" "$cx" "$cy" click 1
  # The first tab's page is open from the start; its tab only lights up.
  [ "$tab" = 6 ] || wait_for 20 "the page of tab $tab did not show" new_page "${shown[@]}"
  shot "tab$tab"
  shown+=("$out/tab$tab.png")
done
# Back to the first page, then ask for a repaint by hovering: still answering.
read -r cx cy < <(centre 6)
xdotool mousemove --window "$wid" "$cx" "$cy" click 1 mousemove --window "$wid" 10 300
first_page_back() { shot now; ! other_page "$out/tab6.png" "$out/now.png"; }
wait_for 20 "the first page did not come back" first_page_back
kill -0 "$app" || { echo "kx700 died"; cat "$out/kx700.log"; exit 1; }
xdotool search --onlyvisible --name "KX700 Gaming Mouse" >/dev/null || { echo "window gone"; exit 1; }
for a in 6 7 8; do
  for b in $(seq $((a + 1)) 9); do
    other_page "$out/tab$a.png" "$out/tab$b.png" || { echo "pages did not change: tab $a and tab $b show the same"; exit 1; }
  done
done
echo "1 passed, 0 failed"
