#!/bin/busybox sh
# The guest's first process. Debian's kernel builds the HID core, its generic
# driver and uhid as modules, loaded here in the order they depend on each
# other; the kernel does not mount devtmpfs for an initramfs, so no hidraw
# node would appear without the mount below.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in hid hid-generic uhid; do
  insmod "/modules/$m.ko" || echo "KX700-GUEST insmod $m failed"
done
export PATH=/kx700:/bin HOME=/tmp XDG_RUNTIME_DIR=/tmp/run
mkdir -p /tmp/run && chmod 700 /tmp/run
echo "KX700-GUEST up at $(cut -d' ' -f1 /proc/uptime) s"
. /scenarios.sh
echo "KX700-GUEST done at $(cut -d' ' -f1 /proc/uptime) s"
poweroff -f
