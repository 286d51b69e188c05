#!/usr/bin/env bash
# End to end: one owner per mouse. The window runs on a simulated mouse kept
# in a state file; kx700ctl apply on that file asks the window to apply,
# kx700ctl describe is refused while the window holds the mouse, and after the
# window has ended the file shows the window's apply. A window without any
# runtime folder for its locks still starts.
set -euo pipefail
exe="$1"; ctl="$2"; stage="$3"; out="${4:-$(mktemp -d)}"
source "$(dirname "$0")/common.sh"

state="$out/mouse.state"
rm -f "$state"
e2e_start "$exe" "$stage" "$out" --sim-state "$state"
run_ctl() { USER="e2e-$$" XDG_RUNTIME_DIR="$work" "$ctl" --data-dir "$work" --sim-state "$state" "$@"; }

set +e
run_ctl apply >"$out/apply.out" 2>"$out/apply.err"; rc=$?
run_ctl describe >"$out/describe.out" 2>"$out/describe.err"; rc_describe=$?
set -e
[ "$rc" -eq 0 ] || fail "kx700ctl apply through the window failed ($rc): $(cat "$out/apply.err")"
grep -q "^applied: .*(by the running kx700)" "$out/apply.out" || fail "no answer from the window: $(cat "$out/apply.out")"
[ "$rc_describe" -eq 1 ] || fail "describe ran beside the window (exit $rc_describe)"
grep -q "kx700 (process $app) is using the mouse" "$out/describe.err" ||
  fail "describe does not name the window: $(cat "$out/describe.err")"

kill -TERM "$app"
wait "$app" || true
app=
run_ctl describe >"$out/after.out" 2>&1 || fail "describe after the window ended failed: $(cat "$out/after.out")"
grep -q "programming finished 1 times" "$out/after.out" || fail "the window's apply is not in the state file"

# No runtime folder anywhere: the window still comes up as the first one.
start_xvfb
DISPLAY="$new_display" USER="e2e-$$" XDG_RUNTIME_DIR=/nonexistent TMPDIR=/nonexistent \
  "$exe" --data-dir "$work" --simulate >"$out/kx700-nolock.log" 2>&1 &
app=$!
nolock_window() {
  kill -0 "$app" 2>/dev/null || fail "kx700 without a runtime folder ended: $(cat "$out/kx700-nolock.log")"
  [ -n "$(DISPLAY="$new_display" xdotool search --onlyvisible --name "KX700 Gaming Mouse" 2>/dev/null)" ]
}
wait_for 30 "no window without a runtime folder: $out/kx700-nolock.log" nolock_window
kill -TERM "$app"
wait "$app" || true
app=

# Another user made the folder the locks would go to: the window names it and
# leaves the mouse alone instead of running without locks. Needs root to act
# as that user.
if [ "$(id -u)" -ne 0 ]; then
  echo "1 passed, 0 failed (a foreign lock folder needs root: not tried)"
  exit 0
fi
neighbour=kx700-neighbour
id "$neighbour" >/dev/null 2>&1 ||
  useradd --system --no-create-home --shell /usr/sbin/nologin "$neighbour" 2>/dev/null || id "$neighbour" >/dev/null
chmod 711 "$work"
shared="$work/shared"
mkdir -p "$shared"
chmod 1777 "$shared"
taken="$shared/kx700-$(id -u)"
if ! setpriv --reuid="$neighbour" --regid="$neighbour" --clear-groups mkdir -m 0777 "$taken" 2>/dev/null; then
  echo "1 passed, 0 failed (the test user cannot reach $shared: a foreign lock folder not tried)"
  exit 0
fi
rm -f "$out/foreign.state"
DISPLAY="$new_display" USER="e2e-$$" TMPDIR="$shared" env -u XDG_RUNTIME_DIR \
  "$exe" --data-dir "$work" --sim-state "$out/foreign.state" >"$out/kx700-foreign.log" 2>&1 &
app=$!
named() { grep -qF "kx700: the folder for kx700's locks, $taken, belongs to another user" "$out/kx700-foreign.log"; }
wait_for 30 "the window does not name the foreign lock folder: $(cat "$out/kx700-foreign.log")" named
# The same words in a box, which ends the program once it is answered.
box_has_keyboard() {
  local box; box=$(DISPLAY="$new_display" xdotool search --onlyvisible --name '^kx700$' 2>/dev/null | head -n1)
  [ -n "$box" ] && [ "$(DISPLAY="$new_display" xdotool getwindowfocus 2>/dev/null)" = "$box" ]
}
wait_for 30 "no message box with the keyboard names the foreign lock folder" box_has_keyboard
DISPLAY="$new_display" xdotool key Return
wait_for 30 "kx700 did not end after its message" ended
set +e
wait "$app"
rc=$?
set -e
app=
[ "$rc" -eq 1 ] || fail "kx700 in a foreign lock folder ended with $rc, not 1"
[ ! -e "$out/foreign.state" ] || fail "kx700 used the mouse without its lock"
echo "2 passed, 0 failed"
