#!/usr/bin/env bash
# kx700ctl list, status and doctor through libudev and libhidapi-hidraw: the
# mouse is found by its sysfs tree, its collections come from the report
# descriptor, the status read is a real HIDIOCGFEATURE. A node the user may
# not open is "found, no access", and doctor names the fix.
source "$(dirname "$0")/common.sh"

# The four collections hidapi lists for the descriptor, all on the one node
# (the pointer's nested physical collection counts as one of its own).
mouse --log "$out/list.log" -- "$ctl" --data-dir "$data" list >"$out/list.out" 2>&1
rc=$?
check "list exits 0 (exit $rc): $(cat "$out/list.out")" [ "$rc" -eq 0 ]
for line in "/dev/hidraw0  18F8:13C0  usage page 0x0001 usage 0x0002  open: yes" \
  "/dev/hidraw0  18F8:13C0  usage page 0x0001 usage 0x0001  open: yes" \
  "/dev/hidraw0  18F8:13C0  usage page 0xFF00 usage 0x0001  open: yes" \
  "/dev/hidraw0  18F8:13C0  usage page 0xFF01 usage 0x0001  open: yes"; do
  check "list shows '$line': $(cat "$out/list.out")" contains "$out/list.out" "$line"
done

# The status reply is the firmware's: what a state file set comes back.
state="$work/status.state"
sim_ctl "$state" "$data" sim-status --bank 1 --profile 2 --nibble 5 >/dev/null
mouse --state "$state" --log "$out/status.log" -- "$ctl" --data-dir "$data" status >"$out/status.out" 2>&1
rc=$?
check "status exits 0 (exit $rc): $(cat "$out/status.out")" [ "$rc" -eq 0 ]
check "status reads the firmware's reply: $(cat "$out/status.out")" \
  [ "$(cat "$out/status.out")" = $'profile 2\nmemory bank bit 1\ndevice nibble 5' ]

mouse --log "$out/doctor.log" -- "$ctl" --data-dir "$data" doctor >"$out/doctor.out" 2>&1
rc=$?
check "doctor finds the mouse usable (exit $rc): $(cat "$out/doctor.out")" [ "$rc" -eq 0 ]
check "doctor lists the collections" contains "$out/doctor.out" \
  "ok      mouse: 18F8:13C0, collections 0001/0002 (pointer), 0001/0001 (pointer), FF00/0001 (events), FF01/0001 (settings)"
check "doctor may open the node" contains "$out/doctor.out" "ok      access: may open /dev/hidraw0"

# A node without the udev rule: only root may open it. Root opens anything,
# so the scenario runs as nobody when the test runs as root.
as_user=()
logs="$work/logs"
mkdir "$logs"
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  chmod 755 "$work"
  chown -R nobody:nogroup "$data" "$XDG_RUNTIME_DIR" "$logs"
fi
for command in status doctor; do
  "${as_user[@]}" timeout -k 2 20 "$harness" --deny-access --log "$logs/$command-denied.log" -- \
    "$ctl" --data-dir "$data" "$command" >"$out/$command-denied.out" 2>&1
  rc=$?
  check "$command on a node it may not open exits 1 (exit $rc): $(cat "$out/$command-denied.out")" [ "$rc" -eq 1 ]
  cp "$logs/$command-denied.log" "$out/"
done
check "status says found, no access: $(cat "$out/status-denied.out")" \
  contains "$out/status-denied.out" "found, no access"
check "status points to the doctor" contains "$out/status-denied.out" "kx700ctl doctor"
check "doctor names the node and the fix: $(cat "$out/doctor-denied.out")" \
  grep -qi "^PROBLEM access: may not open /dev/hidraw0 (c---------.*permission denied; fix: sudo install .*70-kx700.rules" \
  "$out/doctor-denied.out"
check "doctor calls the mouse unusable" contains "$out/doctor-denied.out" "the mouse cannot be used"
finish
