#!/usr/bin/env bash
# End to end: kx700ctl's writing commands beside the running window. Each is
# made by the window (its record follows), so the window's next apply keeps
# it instead of saving its own copy over it.
set -euo pipefail
exe="$1"; ctl="$2"; stage="$3"; out="${4:-$(mktemp -d)}"
source "$(dirname "$0")/common.sh"

state="$out/mouse.state"
rm -f "$state"
e2e_start "$exe" "$stage" "$out" --sim-state "$state"
run_ctl() { USER="e2e-$$" XDG_RUNTIME_DIR="$work" "$ctl" --data-dir "$work" --sim-state "$state" "$@"; }
# ctl COMMAND...: runs it, fails the test unless it exits 0 with the window's word.
ctl_ok() {
  local rc=0
  run_ctl "$@" >"$out/ctl.out" 2>"$out/ctl.err" || rc=$?
  [ "$rc" -eq 0 ] || fail "kx700ctl $* beside the window: exit $rc: $(cat "$out/ctl.err")"
  grep -q "running kx700" "$out/ctl.out" || fail "kx700ctl $* was not made by the window: $(cat "$out/ctl.out")"
}
window_applies() {
  ctl_ok apply
  grep -q "^applied: " "$out/ctl.out" || fail "the window did not apply: $(cat "$out/ctl.out")"
}
setting() { run_ctl get "$1" | cut -d= -f2-; }
factory_groups=$(run_ctl macro groups)

ctl_ok set pointer-speed=9 "profile.2.button.4=Volume up"
window_applies
[ "$(setting pointer-speed)" = 9 ] || fail "the window's apply undid set pointer-speed=9: $(setting pointer-speed)"
[ "$(setting profile.2.button.4)" = "Volume up" ] || fail "the window's apply undid set profile.2.button.4"

run_ctl profile export "$out/exported.ini" >/dev/null
sed 's/^ConfigName1_EN=.*/ConfigName1_EN=Imported/; s/^ConfigName1=.*/ConfigName1=Imported/' \
  "$out/exported.ini" >"$out/import.ini"
ctl_ok profile import "$out/import.ini"
window_applies
[ "$(setting profile.1.name)" = Imported ] || fail "the window's apply undid the import: $(setting profile.1.name)"

ctl_ok profile reset
window_applies
[ "$(setting pointer-speed)" = 5 ] || fail "the window's apply undid the reset: pointer-speed $(setting pointer-speed)"

run_ctl macro export Burst "$out/Extra.dat" >/dev/null
ctl_ok macro import "$out/Extra.dat"
window_applies
run_ctl macro groups | grep -qx Extra || fail "the imported group is gone after the window's apply"

ctl_ok macro reset
window_applies
[ "$(run_ctl macro groups)" = "$factory_groups" ] || fail "the window's apply undid the macro reset"

# A refused value is refused by the window with the command's own status.
rc=0
run_ctl set pointer-speed=99 >"$out/refused.out" 2>"$out/refused.err" || rc=$?
[ "$rc" -eq 2 ] || fail "a refused value through the window: exit $rc"
grep -q "pointer-speed=99" "$out/refused.err" || fail "the refusal does not name the value: $(cat "$out/refused.err")"
echo "1 passed, 0 failed"
