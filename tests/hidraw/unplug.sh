#!/usr/bin/env bash
# The mouse unplugged at every report of an apply with macros: each run ends
# with exit 1 and says the mouse was disconnected, config.ini stays as it was,
# and nothing hangs (a deadline bounds each run).
source "$(dirname "$0")/common.sh"

with_macros "$data"
cp "$config" "$work/config.before"
whole="$work/whole"
cp -r "$data" "$whole"
mouse --log "$out/whole.log" -- "$ctl" --data-dir "$whole" apply >"$out/whole.out" 2>&1
rc=$?
check "the whole apply works (exit $rc): $(cat "$out/whole.out")" [ "$rc" -eq 0 ]
reports=$(reports_taken "$out/whole.log")
check "the whole apply sent feature reports" [ "${reports:-0}" -gt 0 ]

# Once n reports were taken, the next one meets ENODEV and the node hangs up.
# The runs mostly wait out the protocol's pauses, so four lanes share them,
# each with its own data folder and runtime folder (the mouse lock).
lane() {  # first-report step
  local n rc why dir="$work/lane$1"
  cp -r "$data" "$dir"
  mkdir -m 700 "$dir/run"
  for ((n = $1; n < reports; n += $2)); do
    XDG_RUNTIME_DIR="$dir/run" deadline=5 mouse --unplug-after "$n" --log "$dir/log" -- \
      "$ctl" --data-dir "$dir" apply >"$dir/out" 2>&1
    rc=$?
    why=""
    [ "$rc" -eq 1 ] || why="exit $rc"
    grep -qi "disconnected" "$dir/out" || why="$why, no 'disconnected'"
    contains "$dir/log" "feature reports: $n taken" || why="$why, not unplugged after $n reports"
    cmp -s "$dir/skins/config/config.ini" "$work/config.before" || why="$why, config.ini changed"
    if [ -n "$why" ]; then
      echo "unplugged after $n of $reports reports: ${why#, }: $(cat "$dir/out")" >>"$out/failures"
      cp "$work/config.before" "$dir/skins/config/config.ini"
    fi
  done
}
reports=${reports:-0}
lanes=""
for k in 0 1 2 3; do
  lane "$k" 4 &
  lanes="$lanes $!"
done
pids="$lanes"
wait $lanes
pids=""
check "every unplug ended the apply as it should: $(cat "$out/failures" 2>/dev/null)" [ ! -e "$out/failures" ]
finish
