# The scenarios, run one after another in one boot of the guest (sourced by
# its /init). Each prints its output as "KX700 NAME | LINE" and ends with
# "KX700-END NAME rc=N" on the console; check.sh on the host judges them.
# Every program runs under a deadline, so a hang ends as a failed scenario and
# the scenarios after it still run.

scenario() {  # name: runs the shell function of that name
  echo "KX700-BEGIN $1"
  "$1" >"/tmp/$1.out" 2>&1
  rc=$?
  sed "s/^/KX700 $1 | /" "/tmp/$1.out"
  echo "KX700-END $1 rc=$rc"
}

# What the firmware saw, after the program's own output.
firmware_log() { [ -e "/tmp/$1.fw" ] && cat "/tmp/$1.fw"; }

# A file replaced in one step gets a new inode even with the same bytes, so the
# inode and the bytes together say whether anything wrote it.
config_fingerprint() { echo "$(stat -c %i "$1") $(md5sum <"$1")"; }

list() {
  timeout 60 uhid_mouse --log /tmp/list.fw -- kx700ctl --data-dir /data list
  rc=$?
  firmware_log list
  return $rc
}

apply() {
  cp -r /data /tmp/apply
  timeout 120 uhid_mouse --state /tmp/apply.state --log /tmp/apply.fw -- kx700ctl --data-dir /tmp/apply apply
  rc=$?
  firmware_log apply
  kx700ctl --sim-state /tmp/apply.state memory | sed 's/^/memory /'
  return $rc
}

unplug() {
  cp -r /data /tmp/unplug
  config=/tmp/unplug/skins/config/config.ini
  before=$(config_fingerprint $config)
  # Gone once 60 of the apply's 286 feature reports were taken: inside a memory block.
  timeout 60 uhid_mouse --unplug-after 60 --log /tmp/unplug.fw -- kx700ctl --data-dir /tmp/unplug apply
  rc=$?
  firmware_log unplug
  if [ "$(config_fingerprint $config)" = "$before" ]; then echo "config.ini: unchanged"; else echo "config.ini: written"; fi
  return $rc
}

# Waits until FILE holds a line matching PATTERN; false after ten seconds.
await_line() {  # file pattern
  i=0
  until grep -q "$2" "$1"; do
    i=$((i + 1))
    [ $i -le 500 ] || return 1
    sleep 0.02
  done
}

# The user's hands on the firmware while kx700ctl monitors it: every input
# report crosses the kernel to the monitor, the unplug ends the monitor.
monitor() {
  cp -r /data /tmp/monitor
  mkfifo /tmp/hands
  timeout 60 uhid_mouse --control /tmp/hands --log /tmp/monitor.fw -- \
    kx700ctl --data-dir /tmp/monitor monitor --apply-first >/tmp/monitor.ctl 2>&1 &
  harness=$!
  if await_line /tmp/monitor.ctl '^watching the mouse'; then
    printf 'cpi 6 2\nprofile 2\ncorrection up\n' >/tmp/hands
    await_line /tmp/monitor.ctl '^mouse: correction up' && echo unplug >/tmp/hands
  fi
  wait $harness
  rc=$?
  cat /tmp/monitor.ctl
  firmware_log monitor
  return $rc
}

checks() { timeout 60 kernel_checks; }

for s in list apply unplug monitor checks; do scenario "$s"; done
