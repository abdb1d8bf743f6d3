#!/usr/bin/env bash
# The program stage of scripts/test runs the end-to-end tests against the
# programs it names and fails when a test starts another: here a stand-in
# test (programpaths_probe, built with tests/e2e/programpaths.h) run by
# tests/support/run-ctest --programs, with each of the variables that pass
# the programs and the record between them renamed in run-ctest alone.
#   programstage_test.sh <source tree> <programpaths_probe>
set -euo pipefail
source_tree=$1
probe=$2
. "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"
unset MARLPINE_E2E_QT MARLPINE_E2E_VARN MARLPINE_E2E_STARTED

# The programs named: each says it ran.
for program in qt varn; do
  printf '#!/bin/sh\ntouch "$0.ran"\n' >"$work/$program"
  chmod +x "$work/$program"
done
# A build folder holding the stand-in as its one end-to-end test.
mkdir -p "$work/build"
cat >"$work/build/CTestTestfile.cmake" <<CTEST
add_test(ProgramPathsProbe.StartsMarlpineQtAndVarn "$probe")
set_tests_properties(ProgramPathsProbe.StartsMarlpineQtAndVarn PROPERTIES LABELS "e2e-program")
CTEST

# name | variable renamed in run-ctest (- for none) | passes | what the output says
cases=(
  "as-is|-|yes|"
  "qt-renamed|MARLPINE_E2E_QT|no|MARLPINE_E2E_QT names no program"
  "varn-renamed|MARLPINE_E2E_VARN|no|MARLPINE_E2E_VARN names no program"
  "record-renamed|MARLPINE_E2E_STARTED|no|no test recorded starting both"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name variable passes says <<<"$entry"
  mkdir -p "$work/$name"
  cp "$source_tree/tests/support/run-ctest" "$work/$name/run-ctest"
  if [ "$variable" != - ]; then
    grep -q "$variable" "$work/$name/run-ctest" || fail "run-ctest no longer sets $variable: this test names it"
    sed -i "s/$variable/${variable}_RENAMED/g" "$work/$name/run-ctest"
  fi
  rm -f "$work/qt.ran" "$work/varn.ran"
  status=0
  timeout 120 bash "$work/$name/run-ctest" --label e2e-program --programs "$work/qt" "$work/varn" \
    "$work/build" "$work/$name.retried" >"$work/$name.out" 2>&1 || status=$?
  if [ "$passes" = yes ]; then
    [ "$status" -eq 0 ] || fail "$name: the stage failed: $(cat "$work/$name.out")"
    [ -e "$work/qt.ran" ] && [ -e "$work/varn.ran" ] || fail "$name: the programs named did not run"
  else
    [ "$status" -ne 0 ] || fail "$name: the stage passed: $(cat "$work/$name.out")"
    grep -qF "$says" "$work/$name.out" || fail "$name: the output does not say \"$says\": $(cat "$work/$name.out")"
  fi
done
echo "passed"
