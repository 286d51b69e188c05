#!/usr/bin/env bash
# kx700ctl apply through the hidraw node: the firmware's memory afterwards is
# byte for byte what the same apply leaves in the simulated mouse inside the
# process, with the factory settings and with macros in several profiles, and
# config.ini is saved the same way.
source "$(dirname "$0")/common.sh"

for case in factory macros; do
  dir="$work/$case" ref="$work/$case-ref"
  cp -r "$data" "$dir"
  [ "$case" = macros ] && with_macros "$dir"
  cp -r "$dir" "$ref"
  sim_ctl "$work/$case-ref.state" "$ref" apply >"$out/$case-ref.out" 2>&1
  rc=$?
  check "$case: the simulated apply works (exit $rc): $(cat "$out/$case-ref.out")" [ "$rc" -eq 0 ]

  mouse --state "$work/$case.state" --log "$out/$case.log" -- "$ctl" --data-dir "$dir" apply >"$out/$case.out" 2>&1
  rc=$?
  check "$case: apply through hidraw exits 0 (exit $rc): $(cat "$out/$case.out")" [ "$rc" -eq 0 ]
  check "$case: apply says what it wrote" grep -q "^applied: " "$out/$case.out"
  memory_of "$work/$case-ref.state" "$work/$case-ref.mem"
  memory_of "$work/$case.state" "$work/$case.mem"
  check "$case: the firmware holds the simulated apply's image" cmp "$work/$case-ref.mem" "$work/$case.mem"
  check "$case: config.ini saved as by the simulated apply" \
    cmp "$ref/skins/config/config.ini" "$dir/skins/config/config.ini"
  "$ctl" --sim-state "$work/$case.state" describe >"$out/$case.describe" 2>&1
  check "$case: programming finished once" contains "$out/$case.describe" "programming finished 1 times"
  check "$case: no protocol fault through hidraw: $(grep faults "$out/$case.describe")" \
    contains "$out/$case.describe" "protocol faults: 0 "
done
check "the macros reach the memory" [ "$(grep -c 'events, starts' "$out/macros.describe")" -ge 3 ]
finish
