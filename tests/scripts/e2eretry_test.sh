#!/usr/bin/env bash
# A stage of scripts/test (tests/support/run-ctest) gives a failed
# end-to-end test a second run only when each of its failed checks came
# when one of its waits ran out, and nothing else went wrong; the test is
# then named as having passed only on its second run, and
# MARLPINE_NO_RETRY=1 fails it instead. A wrong result, a wrong result after
# a wait ran out and another came, and a program that writes a sanitizer
# report or crashes while a wait runs out fail the stage, whatever a second
# run would do. Checked with stand-in tests (waitranout_probe) built with
# the end-to-end tests' main, waits and child programs: each fails its first
# run and passes its second.
#   e2eretry_test.sh <source tree> <waitranout_probe>
set -euo pipefail
source_tree=$1
probe=$2
stage="$source_tree/tests/support/run-ctest"
. "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"
unset MARLPINE_NO_RETRY

# name | MARLPINE_NO_RETRY | passes (named as passing on its second run)
cases=(
  "AWaitRunsOut|0|yes"
  "AProgramsLineDoesNotCome|0|yes"
  "AWaitRunsOut|1|no"
  "AResultIsWrong|0|no"
  "AResultIsWrongAfterAWaitRanOutAndAnotherCame|0|no"
  "AProgramWritesASanitizerReportWhileAWaitRunsOut|0|no"
  "AProgramCrashesWhileAWaitRunsOut|0|no"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name no_retry passes <<<"$entry"
  test="RetryProbe.$name"
  dir="$work/$name-$no_retry"
  mkdir -p "$dir/state"
  cat >"$dir/CTestTestfile.cmake" <<CTEST
add_test($test "$probe" "--gtest_filter=$test")
set_tests_properties($test PROPERTIES LABELS "e2e" ENVIRONMENT "MARLPINE_PROBE_STATE=$dir/state")
CTEST
  status=0
  MARLPINE_NO_RETRY=$no_retry timeout 120 bash "$stage" "$dir" "$dir/retried" >"$dir/out" 2>&1 || status=$?
  [ "$status" -ne 124 ] || fail "$name: the stage did not end"
  [ -e "$dir/state/$name" ] || fail "$name: the stand-in test did not run: $(cat "$dir/out")"
  if [ "$passes" = yes ]; then
    [ "$status" -eq 0 ] || fail "$name: the stage failed: $(cat "$dir/out")"
    grep -qxF "$test" "$dir/retried" || fail "$name: not listed as passing on its second run"
    grep -qF "passed only on its second run: $test" "$dir/out" || fail "$name: not named as passing on its second run"
    grep -qF "marlpine-wait: ran out" "$dir/out" || fail "$name: the wait that ran out is not named"
  else
    [ "$status" -ne 0 ] || fail "$name (MARLPINE_NO_RETRY=$no_retry): the stage passed: $(cat "$dir/out")"
    if grep -qxF "$test" "$dir/retried"; then
      fail "$name: listed as passing on its second run"
    fi
  fi
done
echo "passed"
