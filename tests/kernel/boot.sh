#!/usr/bin/env bash
# Boots the installed Linux kernel in qemu (software emulation) with a small
# initramfs of our own: busybox, the kernel's HID modules, the uhid transport
# with the firmware host, kx700ctl (its hidapi backend, no --simulate) and a
# data folder with macros in several profiles. The guest runs every scenario
# of scenarios.sh in this one boot; check.sh then judges each from the console
# saved in OUT. Also writes the in-process simulated apply's memory of the
# same data folder (OUT/ref.memory), the image the guest's firmware must hold.
#
#   boot.sh OUT UHID_MOUSE KERNEL_CHECKS KX700CTL STAGE [--sanitized]
#
# Exit 77 (skipped, reason in OUT/skipped) when qemu or the kernel image is
# missing, unless KX700_REQUIRE_KERNEL is set (CI), where that is a failure.
set -euo pipefail
out="$1" uhid="$2" checks="$3" ctl="$4" stage="$5" sanitized="${6:-}"
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"

skip() {
  if [ -n "${KX700_REQUIRE_KERNEL:-}" ]; then
    echo "boot.sh: KX700_REQUIRE_KERNEL is set, but $*" >&2
    exit 1
  fi
  echo "skipped: $*" | tee "$out/skipped"
  exit 77
}
fail() { echo "boot.sh: $*" >&2; exit 1; }

# Sanitized programs are not booted: the presets hand the sanitizers their
# options and suppressions through ctest's environment, which never reaches
# the guest, and the guest has no symbolizer for a report. What this route
# adds is the kernel's side of the path, which no sanitizer looks at; the
# programs' own memory and thread faults are what the sanitizer presets check
# in the in-process and hidraw tests.
if [ "$sanitized" = --sanitized ]; then
  echo "skipped: the kernel route runs the dev build's programs only (sanitized programs in an emulated guest)" \
    | tee "$out/skipped"
  exit 77
fi

command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is missing (scripts/deps.sh kernel)"
kv=""
for dir in $(ls -d /lib/modules/* 2>/dev/null | sort -V); do
  v=$(basename "$dir")
  [ -r "/boot/vmlinuz-$v" ] && kv="$v"
done
[ -n "$kv" ] || skip "no readable kernel image /boot/vmlinuz-* with its modules (scripts/deps.sh kernel)"

busybox=$(command -v busybox) || fail "busybox is missing (scripts/deps.sh kernel installs busybox-static)"
ldd "$busybox" >/dev/null 2>&1 && fail "$busybox is linked dynamically: the guest needs busybox-static"
command -v cpio >/dev/null || fail "cpio is missing (scripts/deps.sh kernel)"

# The data folder: the staged one with macros on buttons of all three profiles.
export XDG_RUNTIME_DIR="$out/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$out/data"
cp -r "$stage/skins" "$stage/constMacro.dat" "$out/data/"
"$ctl" --data-dir "$out/data" set "profile.1.button.4=macro:Office/Copy" "profile.2.button.5=macro:Burst/Burst x3" \
  "profile.3.button.6=macro:Browser/New tab" "profile.3.button.7=macro:Office/Save" >/dev/null
cp -r "$out/data" "$out/ref-data"
"$ctl" --data-dir "$out/ref-data" --sim-state "$out/ref.state" apply
"$ctl" --sim-state "$out/ref.state" memory >"$out/ref.memory"

# The initramfs: every program with the shared libraries it was linked to,
# at the paths the dynamic loader looks them up by.
root="$out/initramfs"
PATH="$PATH:/usr/sbin:/sbin"  # modinfo, outside a user's PATH on Debian
mkdir -p "$root"/{bin,proc,sys,dev,tmp,modules,kx700}
cp "$busybox" "$root/bin/busybox"
for m in hid hid-generic uhid; do
  ko=$(modinfo -k "$kv" -n "$m") || fail "module $m of kernel $kv not found"
  case "$ko" in *.ko) cp "$ko" "$root/modules/$m.ko" ;; *) fail "$ko: busybox insmod takes only uncompressed modules" ;; esac
done
for program in "$uhid" "$checks" "$ctl"; do
  cp "$program" "$root/kx700/"
  for lib in $(ldd "$program" | grep -o '/[^ ]*'); do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
done
cp -r "$out/data" "$root/data"
install -m 755 "$here/guest_init.sh" "$root/init"
cp "$here/scenarios.sh" "$root/scenarios.sh"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1 >"$out/initramfs.cpio.gz")

# qemu's own exit status says nothing about the guest: the console does.
# quiet and loglevel=1 keep the kernel's messages from splitting our lines.
rc=0
timeout 300 qemu-system-x86_64 -machine q35,accel=tcg -cpu max -smp 1 -m 512 -nographic -no-reboot -nic none \
  -kernel "/boot/vmlinuz-$kv" -initrd "$out/initramfs.cpio.gz" \
  -append "console=ttyS0 quiet loglevel=1 panic=-1" </dev/null >"$out/console.raw" 2>&1 || rc=$?
tr -d '\r' <"$out/console.raw" >"$out/console.log"
if ! grep -q '^KX700-GUEST done' "$out/console.log"; then
  tail -n 40 "$out/console.log"
  fail "the guest did not finish its scenarios (qemu exit status $rc; console in $out/console.log)"
fi
grep '^KX700-GUEST\|^KX700-END' "$out/console.log"
