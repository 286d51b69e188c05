# What the hidraw scenarios share; sourced, not run. Each scenario runs the
# real programs, without --simulate, against the firmware model behind a fake
# /dev/hidraw0 (umockdev_mouse), over a copy of the staged data folder.
# Arguments: harness kx700ctl kx700 stage out.
set -uo pipefail
harness="$1" ctl="$2" kx700="$3" stage="$4" out="$5"
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
hidraw_cleanup() {
  local p
  for p in ${pids:-}; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap hidraw_cleanup EXIT
pids=""

data="$work/data"
mkdir -p "$data"
cp -r "$stage/skins" "$stage/constMacro.dat" "$data/"
export XDG_RUNTIME_DIR="$work/run" USER="hidraw-$$"
mkdir -m 700 "$XDG_RUNTIME_DIR"
config="$data/skins/config/config.ini"

passed=0 failed=0
ok() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
# check WHAT COMMAND...: counts COMMAND's success, names WHAT when it fails.
check() {
  local what="$1"
  shift
  if "$@"; then ok; else fail "$what"; fi
}
contains() { grep -qF -- "$2" "$1"; }
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# mouse [HOST OPTIONS] -- PROGRAM ARGS: PROGRAM against the fake mouse. The
# deadline only bounds a hang so it fails instead of stalling the suite.
mouse() { timeout -k 2 "${deadline:-20}" "$harness" "$@"; }

# kx700ctl over the scenario's data folder, and the same with the simulated
# mouse in the process kept in a state file: the image every hidraw run is
# compared with.
ctl() { "$ctl" --data-dir "$data" "$@"; }
sim_ctl() {  # state-file data-dir args...
  local state="$1" dir="$2"
  shift 2
  "$ctl" --data-dir "$dir" --simulate --sim-state "$state" "$@"
}

# memory_of STATE FILE: the firmware's 16 KiB as the state file keeps them.
memory_of() { "$ctl" --data-dir "$data" --sim-state "$1" memory --raw >"$2"; }

# The number of feature reports a firmware log says were taken.
reports_taken() { sed -n 's/.*feature reports: \([0-9]*\) taken.*/\1/p' "$1"; }

# Macros of three groups in profiles 1 to 3 of a data folder.
with_macros() {  # data-dir
  "$ctl" --data-dir "$1" set "profile.1.button.4=macro:Office/Copy" "profile.2.button.6=macro:Burst/Burst x3" \
    "profile.3.button.7=macro:Browser/New tab" "profile.3.button.5=macro:Office/SelectAll" >/dev/null
}
