#!/usr/bin/env bash
# Judges one scenario of the guest's boot (boot.sh) from the console it saved:
#   check.sh SCENARIO OUT
# Skipped (77) when the boot was.
set -euo pipefail
name="$1" out="$2"
if [ -e "$out/skipped" ]; then
  cat "$out/skipped"
  exit 77
fi
console="$out/console.log"
[ -e "$console" ] || { echo "no console: the boot did not run"; exit 1; }

grep -q "^KX700-END $name rc=" "$console" || { echo "scenario $name did not end in the guest"; exit 1; }
rc=$(sed -n "s/^KX700-END $name rc=//p" "$console")
lines=$(sed -n "s/^KX700 $name | //p" "$console")
echo "$lines"
echo "exit status in the guest: $rc"

failures=0
expect() {  # what, then a command that must succeed
  local what="$1"
  shift
  if ! "$@"; then
    echo "FAIL: $what"
    failures=$((failures + 1))
  fi
}
has() { grep -qE -- "$1" <<<"$lines"; }
# The program's own words, without the firmware's log.
said() { grep -v '^\[firmware\]' <<<"$lines" | grep -qiE -- "$1"; }

case "$name" in
  list)
    expect "kx700ctl list exits 0" test "$rc" = 0
    # Every collection of the descriptor as its own entry on one node; a uhid
    # device has no USB parent, so nothing here may depend on one.
    for usage in "0x0001 usage 0x0002" "0xFF00 usage 0x0001" "0xFF01 usage 0x0001"; do
      expect "collection $usage listed and open" \
        said "^/dev/hidraw[0-9]+ +18F8:13C0 +usage page $usage +open: yes$"
    done
    ;;
  apply)
    expect "kx700ctl apply exits 0" test "$rc" = 0
    expect "the firmware counted no protocol faults" has '^\[firmware\].*protocol faults: 0$'
    sed -n 's/^memory //p' <<<"$lines" >"$out/guest.memory"
    expect "the memory has its 1024 lines" test "$(wc -l <"$out/guest.memory")" = 1024
    if ! diff -u "$out/ref.memory" "$out/guest.memory" >"$out/memory.diff"; then
      head -n 40 "$out/memory.diff"
      expect "the firmware's memory equals the in-process simulated apply's" false
    fi
    ;;
  unplug)
    expect "kx700ctl apply exits 1" test "$rc" = 1
    expect "it says the mouse is disconnected" said 'disconnected'
    expect "the kernel's device went with the unplug" has '^\[firmware\] uhid: device destroyed \(unplugged\)$'
    expect "config.ini is left as it was" has '^config.ini: unchanged$'
    ;;
  monitor)
    expect "kx700ctl monitor ends by itself with 0" test "$rc" = 0
    for event in "mouse: CPI level 2" "mouse: profile 2" "mouse: correction up" "mouse: removed"; do
      expect "the monitor saw '$event'" said "^$event"
    done
    expect "the kernel's device went with the unplug" has '^\[firmware\] uhid: device destroyed \(unplugged\)$'
    ;;
  checks)
    expect "kernel_checks exits 0" test "$rc" = 0
    for check in input.described input.short_dropped input.unknown_id_dropped input.feature_id_dropped \
      input.longer_delivered_whole descriptor.unclosed_collection; do
      expect "kernel check $check holds" has "^check $check: ok$"
    done
    ;;
  *)
    echo "unknown scenario $name"
    exit 2
    ;;
esac
[ "$failures" = 0 ]
