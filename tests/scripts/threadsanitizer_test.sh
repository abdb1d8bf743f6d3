#!/usr/bin/env bash
# ThreadSanitizer reports a race of ours in a Qt thread test executable,
# whatever order the Qt thread tests' hand-off model
# (tests/support/qtthreadsanitizer.cpp) gives Qt's queued calls: the Qt thread
# race probe (tests/support/qtthreadraceprobe.cpp), each of its tests in a
# process of its own, fails with the sanitizer's report naming the probe's
# write and read where a worker and the window thread race, and passes where
# the worker's report hands the value over.
#   threadsanitizer_test.sh <qt thread race probe>
set -euo pipefail
probe=$1
. "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"

# test | races
cases=(
  "AValueWrittenBeforeTheReportIsHandedOver|no"
  "AValueWrittenAfterTheReport|yes"
  "AValueReadInAnEventTheWorkerNeverSent|yes"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name races <<<"$entry"
  out="$work/$name.out"
  status=0
  timeout 120 "$probe" --gtest_filter="RaceProbe.$name" >"$out" 2>&1 || status=$?
  grep -q '^\[  PASSED  \] 1 test' "$out" || fail "RaceProbe.$name did not run to its end ($status): $(cat "$out")"
  if [ "$races" = no ]; then
    [ "$status" -eq 0 ] || fail "RaceProbe.$name, which races nothing, failed ($status): $(cat "$out")"
    continue
  fi
  [ "$status" -ne 0 ] || fail "RaceProbe.$name raced and passed: $(cat "$out")"
  grep -q 'WARNING: ThreadSanitizer: data race' "$out" || fail "RaceProbe.$name has no race report: $(cat "$out")"
  for where in WriteTheSharedValue ReadTheSharedValue; do
    grep -q "$where" "$out" || fail "RaceProbe.$name's report does not name $where: $(cat "$out")"
  done
done
echo "passed"
