#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source of src/ and
# tools/ (and the headers they include from there), two files at a time, from
# the dev build's compile_commands.json. Any finding fails.
# Usage: scripts/tidy.sh [FILE...]   all sources, or only the files named
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh tidy

build=build/dev
# The sources include headers that only the build generates (Qt's moc and
# the like), so the dev tree must exist and be built; CI builds it beforehand.
if [ ! -f "$build/compile_commands.json" ]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j2
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'tools/*.cpp')
fi
root=$(pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# -Wno-unknown-warning-option: the database holds GCC's flags, some of which
# clang does not know, and -Werror would turn that into an error.
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P 2 clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
    --header-filter="^$root/(src|tools)/" --extra-arg=-Wno-unknown-warning-option >"$log" 2>&1 ||
  status=$?
# Every file says how many warnings it hid (those of other checks and of
# headers outside the project); only what is left is worth reading.
grep -vE '^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.$' "$log" || true
# A header's finding shows once for every source that includes it.
findings=$({ grep -E '^[^ ].*: (warning|error): .*\[[a-z-]+.*\]$' "$log" || true; } | sort -u | wc -l)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  echo "tidy.sh: $findings findings in ${#files[@]} files" >&2
  exit 1
fi
echo "tidy.sh: ${#files[@]} files, no findings"
