#!/usr/bin/env bash
# The fuzz stage (scripts/fuzz) fails on a leak of ours wherever Qt calls the
# code that makes it, and never passes having fuzzed nothing. The targets are
# the fuzz leak probe (tests/support/fuzzleakprobe.cpp: a libFuzzer target with
# the fuzz targets' own environment and leak suppressions, around a
# QApplication) under its three names, in a build folder of this test's;
# scripts/fuzz runs there as it is, only its configure and build left out.
# Each leaking name runs as the targets run: checked after each input, and
# with -detect_leaks=0, as most targets' options say, checked at the end.
#   fuzzstage_test.sh <source tree> <fuzz leak probe>
set -euo pipefail
source_tree=$1
probe=$2
. "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"

[ -x "$probe" ] || fail "no fuzz leak probe at $probe"

# The tree: the script as it is, with a configure and a cmake that do
# nothing (the probe is built already).
tree="$work/tree"
mkdir -p "$tree/scripts" "$tree/fuzz" "$work/bin"
cp "$source_tree/scripts/fuzz" "$tree/scripts/fuzz"
printf 'configure() { :; }\n' >"$tree/scripts/configure"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
chmod +x "$work/bin/cmake"
build="$work/build"
mkdir -p "$build/fuzz"
for name in probe_none probe_slot probe_event probe_at_end_slot probe_at_end_event; do
  ln -s "$probe" "$build/fuzz/$name"
done
for name in probe_at_end_slot probe_at_end_event; do
  echo "-max_len=64 -detect_leaks=0" >"$tree/fuzz/$name.options"
done

# fuzz <out> <targets...>: scripts/fuzz for 2 seconds a target, every
# target at once; sets status.
fuzz() {
  local out=$1
  shift
  status=0
  PATH="$work/bin:$PATH" MARLPINE_FUZZ_BUILD_DIR="$build" MARLPINE_FUZZ_JOBS=4 \
    timeout 300 bash "$tree/scripts/fuzz" 2 "$@" >"$work/$out" 2>&1 || status=$?
}
# findings <out> <target>: the findings column of the target's row.
findings() {
  local row
  row=$(grep -E "^$2 " "$work/$1") || fail "no row for $2 in the table: $(cat "$work/$1")"
  echo "${row##*  }"
}

# Nothing of ours leaked: the run passes (so that the failures below are
# the leaks', not the probe's).
fuzz clean.out probe_none
[ "$status" -eq 0 ] || fail "a run where nothing of ours leaked failed ($status): $(cat "$work/clean.out")"
[ "$(findings clean.out probe_none)" = 0 ] || fail "a probe that leaked nothing had findings: $(cat "$work/clean.out")"

# One object of ours leaked in a slot or an event handler: the run fails,
# and each target's log names the function that made the object.
leaking=(probe_slot probe_event probe_at_end_slot probe_at_end_event)
fuzz leaks.out "${leaking[@]}"
[ "$status" -ne 0 ] || fail "a run where objects of ours leaked passed: $(cat "$work/leaks.out")"
for name in "${leaking[@]}"; do
  [ "$(findings leaks.out "$name")" != 0 ] || fail "$name leaked and had no finding: $(cat "$work/leaks.out")"
  log="$build/fuzz-logs/$name.log"
  grep -q "ERROR: LeakSanitizer" "$log" || fail "$name's log has no leak report: $(tail -n 40 "$log")"
  grep -q "LeakOneProbeRecord" "$log" || fail "$name's leak report does not name where: $(tail -n 40 "$log")"
done

# No target: a build whose list is empty, or that wrote none.
: >"$build/fuzz/targets.txt"
fuzz empty.out
[ "$status" -ne 0 ] || fail "a run with an empty list of targets passed: $(cat "$work/empty.out")"
grep -q "no target" "$work/empty.out" || fail "a run without targets did not say so: $(cat "$work/empty.out")"
rm "$build/fuzz/targets.txt"
fuzz none.out
[ "$status" -ne 0 ] || fail "a run without a list of targets passed: $(cat "$work/none.out")"
grep -q "no target" "$work/none.out" || fail "a run without targets did not say so: $(cat "$work/none.out")"

echo "passed"
