# The start the Wayland end-to-end tests share; sourced, not run, after
# common.sh (which it sources). wl_start copies the staged data into $work,
# starts weston nested in a fresh Xvfb display (so that xdotool can point and
# type into it and import can take the screen), then kx700 on Qt's Wayland
# plugin with the given options (its output in $out/kx700.log), and sets $app
# and the window's X, Y, WIDTH and HEIGHT on the screen. A compositor places
# its windows itself, so the window is found on the screen: the part that is
# not the compositor's plain background.
# Where weston is missing or does not start, the test is skipped (exit 77).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
background="48,96,192"  # the [shell] colour of weston.ini below
screen_w=1200
screen_h=760

wl_skip() { echo "SKIP: $1"; exit 77; }
# weston is up once its socket is there; one that ended cannot start here.
weston_listens() {
  kill -0 "$weston" 2>/dev/null || { tail -n 20 "$out/weston.log"; wl_skip "weston did not start"; }
  [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]
}
# The compositor draws the pointer where it last was. Parked on a bottom
# corner of the output, nothing of it shows but the pixel of its tip. Each
# park takes the other corner than the last one and waits until the
# compositor drew the pointer there and no more at the old one: by then
# weston has taken every input sent before (the release that ends a drag,
# say) and drawn what came of it.
park_right=0
park() {
  local x=0 old=$((screen_w - 1))
  if [ "$park_right" = 1 ]; then x=$((screen_w - 1)); old=0; fi
  park_right=$((1 - park_right))
  xdotool mousemove "$x" $((screen_h - 1))
  wait_for 20 "weston does not draw the pointer at ($x, $((screen_h - 1)))" parked "$x" "$old"
}
parked() {  # x old-x: the pointer's tip at x on the bottom row, not at old-x
  shot parked
  ! is_background "$out/parked.png" "$1" $((screen_h - 1)) && is_background "$out/parked.png" "$2" $((screen_h - 1))
}
# A click at a screen point. The press goes where the compositor has the
# pointer, and weston takes the X server's motion and press in order.
click_at() { xdotool mousemove "$1" "$2" click 1; }
# The colour of a screen pixel as r,g,b: file x y
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r+.5)],%[fx:int(255*p{$2,$3}.g+.5)],%[fx:int(255*p{$2,$3}.b+.5)]" info:; }
is_background() { [ "$(pixel "$1" "$2" "$3")" = "$background" ]; }
unchanged() { park; ! changed "$@"; }

# Finds the window on the screen: sets X and Y when what is not background
# (but the parked pointer) has the window's size.
find_window() {
  park
  cp "$out/parked.png" "$out/find.png"
  local box
  box=$(convert "$out/find.png" -crop "${screen_w}x${screen_h}+0+0" +repage -fill "rgb($background)" \
    -draw "rectangle $((screen_w - 8)),$((screen_h - 8)) $screen_w,$screen_h" \
    -draw "rectangle 0,$((screen_h - 8)) 8,$screen_h" -bordercolor "rgb($background)" -border 1 \
    -format "%@" info: 2>/dev/null)
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  [ "${BASH_REMATCH[1]}" = "$WIDTH" ] && [ "${BASH_REMATCH[2]}" = "$HEIGHT" ] || return 1
  X=$((BASH_REMATCH[3] - 1)); Y=$((BASH_REMATCH[4] - 1))
}

wl_start() {  # exe stage out kx700-options...
  local exe="$1" stage="$2"
  out="$3"
  shift 3
  mkdir -p "$out"
  command -v weston >/dev/null || wl_skip "weston is not installed (scripts/deps.sh test installs it)"
  work=$(mktemp -d)
  trap e2e_cleanup EXIT
  cp -r "$stage/skins" "$stage/constMacro.dat" "$work/"
  read -r WIDTH HEIGHT <<<"$(identify -format "%w %h" "$work/skins/main_mask.jpg")"

  start_xvfb
  export DISPLAY="$new_display"

  # A plain background to find the window on, no panel, no animations, no
  # on-screen keyboard popping up under a focused box.
  cat >"$work/weston.ini" <<EOF
[core]
idle-time=0

[shell]
background-color=0xff$(printf '%02x%02x%02x' ${background//,/ })
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none

[input-method]
path=
EOF
  export XDG_RUNTIME_DIR="$work/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # The runtime folder is the test's own, so no other compositor listens on
  # a socket of this name in it.
  export WAYLAND_DISPLAY="wayland-e2e"
  # weston's output window must not open under the X pointer: mapped under
  # it, the window never gets the pointer's entry, and weston then takes no
  # pointer input at all (the pointer stays drawn at 0,0, every park waits
  # in vain; half the runs on a quiet machine). From outside the window, the
  # first move enters it.
  xdotool mousemove $((screen_w + 40)) $((screen_h + 20))
  weston --config="$work/weston.ini" --backend=x11-backend.so --socket="$WAYLAND_DISPLAY" \
    --width="$screen_w" --height="$screen_h" >"$out/weston.log" 2>&1 &
  weston=$!
  wait_for 30 "weston made no socket (its output: $out/weston.log)" weston_listens

  QT_QPA_PLATFORM=wayland USER="e2e-$$" "$exe" --data-dir "$work" "$@" >"$out/kx700.log" 2>&1 &
  app=$!
  # A sanitizer build takes long to start: the deadline grows with the slowdown.
  wait_for 30 "no window of the window's size on the screen" find_window
  shot start
}
