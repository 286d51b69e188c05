#!/usr/bin/env bash
# End to end on the accessibility bus: the real kx700 under Xvfb, in a D-Bus
# session of the test's own with Qt's AT-SPI bridge on, read by pyatspi
# (accessibility.py): names and roles of the Buttons page, a Tab walk, a
# value change. Skipped (77) where pyatspi is missing.
set -euo pipefail
exe="$1"; stage="$2"; out="${3:-$(mktemp -d)}"
# Debian's python3-pyatspi is for Debian's own Python, which another python3
# earlier on PATH may not see.
py=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import pyatspi' 2>/dev/null; then py="$candidate"; break; fi
done
[ -n "$py" ] || { echo "python3-pyatspi is missing: skipped"; exit 77; }
if [ -z "${KX700_A11Y_SESSION:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing: skipped"; exit 77; }
  KX700_A11Y_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/common.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
mkdir -p "$out"
rm -f "$out/listening" "$out/display"
# The reader listens first; the window starts once it does.
"$py" "$(dirname "$0")/accessibility.py" "${KX700_E2E_SLOWDOWN:-1}" "$out/listening" "$out/display" \
  >"$out/accessibility.txt" 2>&1 &
reader=$!
listening() { [ -f "$out/listening" ] || { kill -0 "$reader" 2>/dev/null || fail "accessibility.py ended: $(cat "$out/accessibility.txt")"; false; }; }
wait_for 30 "accessibility.py does not listen" listening
e2e_start "$exe" "$stage" "$out" --simulate
xdotool windowfocus --sync "$wid"
echo "$DISPLAY" >"$out/display"
status=0
wait "$reader" || status=$?
cat "$out/accessibility.txt"
[ "$status" -eq 0 ] || fail "accessibility.py failed"
