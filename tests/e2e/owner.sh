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
echo "1 passed, 0 failed"
