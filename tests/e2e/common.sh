# What every end-to-end test shares; sourced, not run. A test starts its own
# X server, on a display number that Xvfb itself found free, and waits for
# what it needs to see (a window, a file written, a part of the screen
# changed) with wait_for, never for a fixed time. Whatever it started ends
# with the script.
#
# e2e_start copies the staged data into $work, starts kx700 on a fresh
# display with the given options (its output in $out/kx700.log) and sets
# $app, $wid and the window's X, Y, WIDTH and HEIGHT.

# How many times slower than a plain build this build runs (ctest sets it for
# the sanitizer builds); every deadline is multiplied by it. A deadline only
# bounds how long a test waits for something before it fails: no test here
# asserts how fast anything happens.
slowdown="${KX700_E2E_SLOWDOWN:-1}"
servers=()

fail() {
  echo "FAIL: $1"
  if [ -n "${DISPLAY:-}" ] && [ -n "${out:-}" ]; then import -window root "$out/failed.png" 2>/dev/null || true; fi
  if [ -f "${out:-}/kx700.log" ]; then cat "$out/kx700.log"; fi
  exit 1
}

# wait_for SECONDS WHAT COMMAND...: runs COMMAND every tenth of a second until
# it succeeds. When SECONDS (times the slowdown) have passed without, the test
# fails with WHAT, which says what did not happen.
wait_for() {
  local limit=$(($1 * slowdown)) what="$2"
  shift 2
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || fail "$what (after ${limit} s)"
    sleep 0.1
  done
}

e2e_cleanup() {
  # shellcheck disable=SC2086  # the unset ones are left out
  kill ${app:-} ${weston:-} "${servers[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "${work:-}"
}

# A new Xvfb on a display no other X server holds: with -displayfd it takes
# the first free number and writes it down once it accepts connections.
# Without -noreset the server resets whenever its last client leaves (a
# screenshot, say), and a program connecting just then is refused.
# Sets $new_display.
start_xvfb() {
  local fifo number
  fifo="$work/xvfb-$((${#servers[@]} + 1)).fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >>"$out/xvfb.log" 2>&1 &
  servers+=($!)
  # Xvfb ending without a number closes the pipe: read fails at once.
  read -r -t $((30 * slowdown)) number <"$fifo" || fail "Xvfb gave no display number: $(tail -n 5 "$out/xvfb.log")"
  rm -f "$fifo"
  new_display=":$number"
}

shot() { import -window root "$out/$1.png"; }
# md5 of a screen rectangle: file x y w h
crop() { convert "$1" -crop "${4}x${5}+${2}+${3}" +repage rgb:- | md5sum | cut -d' ' -f1; }
# Whether a rectangle of the screen now differs from a screenshot (the screen
# is kept as now.png): file x y w h
changed() { shot now; [ "$(crop "$1" "$2" "$3" "$4" "$5")" != "$(crop "$out/now.png" "$2" "$3" "$4" "$5")" ]; }
same() { ! changed "$@"; }
# How many pixels of a screen rectangle differ between two screenshots:
# file file x y w h. A focused text box blinks its cursor, a few pixels, so
# whole pages are told apart by how much differs.
pixels_differ() {
  convert "$1" -crop "${5}x${6}+${3}+${4}" +repage "$out/differ-a.png"
  convert "$2" -crop "${5}x${6}+${3}+${4}" +repage "$out/differ-b.png"
  compare -metric AE "$out/differ-a.png" "$out/differ-b.png" null: 2>&1 || true
}
# x y w h of an area of an English layout file: file number
area() {
  local line
  line=$(grep -a "^$2=" "$work/skins/INI_EN/$1" | tr -d '\r' | head -n1)
  IFS=, read -r _ x y w h _ <<<"${line#*=}"
  echo "$x $y $w $h"
}
main_area() { area skin_main_en.ini "$1"; }
alive() { kill -0 "$app" 2>/dev/null || fail "kx700 ended"; }
ended() { ! kill -0 "$app" 2>/dev/null; }

# The main window, once it is on the screen: sets $wid.
window_shown() {
  alive
  wid=$(xdotool search --onlyvisible --name "KX700 Gaming Mouse" 2>/dev/null | head -n1)
  [ -n "$wid" ]
}

e2e_start() {  # exe stage out kx700-options...
  local exe="$1" stage="$2"
  out="$3"
  shift 3
  mkdir -p "$out"
  work=$(mktemp -d)
  trap e2e_cleanup EXIT
  cp -r "$stage/skins" "$stage/constMacro.dat" "$work/"

  start_xvfb
  export DISPLAY="$new_display"
  shot empty

  USER="e2e-$$" XDG_RUNTIME_DIR="$work" "$exe" --data-dir "$work" "$@" >"$out/kx700.log" 2>&1 &
  app=$!
  wait_for 30 "no kx700 window on the screen" window_shown
  eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y, WIDTH, HEIGHT
  # Mapped is not yet drawn: the screen shows the page once its first paint
  # has reached the server, and screenshots taken as "before" need that.
  wait_for 30 "the window shows nothing but the empty screen" changed "$out/empty.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
  cp "$out/now.png" "$out/start.png"
}
