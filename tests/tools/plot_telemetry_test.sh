#!/usr/bin/env bash
# The telemetry plotter: a real file gives a PNG; a header alone, a file that is not telemetry
# and a missing file give their exit codes and a message instead of a trace.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tool="$here/../../tools/plot-telemetry"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fails=0
expect() {  # expect CODE DESCRIPTION -- command...
  local want=$1 what=$2; shift 3
  "$@" >"$out/stdout" 2>"$out/stderr"; local got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: exit $got, expected $want"; cat "$out/stderr"; fails=$((fails + 1))
  elif [ "$want" != 0 ] && ! grep -q "plot-telemetry: " "$out/stderr"; then
    echo "FAIL: $what: no message"; fails=$((fails + 1))
  elif grep -q Traceback "$out/stderr"; then
    echo "FAIL: $what: a Python trace"; fails=$((fails + 1))
  fi
}
expect 0 "a short run" -- "$tool" "$here/telemetry_short.csv" "$out/plot.png"
if ! head -c 8 "$out/plot.png" | od -An -c | grep -q 'P   N   G'; then
  echo "FAIL: no PNG written"; fails=$((fails + 1))
fi
head -1 "$here/telemetry_short.csv" >"$out/header_only.csv"
expect 1 "header alone" -- "$tool" "$out/header_only.csv" "$out/a.png"
printf 'name,value\nx,1\n' >"$out/other.csv"
expect 1 "not telemetry" -- "$tool" "$out/other.csv" "$out/b.png"
expect 2 "missing file" -- "$tool" "$out/none.csv" "$out/c.png"
expect 2 "no arguments" -- "$tool"
# A row cut short by a killed run still plots.
{ cat "$here/telemetry_short.csv"; echo "0.5,1,2"; } >"$out/torn.csv"
expect 0 "torn last row" -- "$tool" "$out/torn.csv" "$out/d.png"
exit $((fails > 0))
