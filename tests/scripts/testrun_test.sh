#!/usr/bin/env bash
# A test run fails whenever a test fails, and never passes having tested
# nothing. A unit test executable's share (tests/support/run-test-shard)
# fails when the executable is missing, dies before its tests, lists none,
# ends before it has run each of its share, fails at its end, or has a test
# that fails once: unit tests run once. A stage of scripts/test
# (tests/support/run-ctest) fails when it finds no test, when a unit test
# fails once, and when an end-to-end test fails twice, or once after it
# passed only on its second run in an earlier stage; an end-to-end test that
# passes on its second run passes, named as such.
#   testrun_test.sh <source tree>
set -euo pipefail
source_tree=$1
shard="$source_tree/tests/support/run-test-shard"
stage="$source_tree/tests/support/run-ctest"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A stand-in for a GoogleTest executable with the tests Suite.A, Suite.B and
# Suite.C, which pass unless FAKE tells otherwise:
#   list-crash      dies when asked for its list
#   list-none       lists no test
#   fail-once:T     T fails the first time it runs (a file in $work says so)
#   stop-at:T       ends with status 0 when T starts
#   hang:T          T never ends
#   leak            fails at its end, having passed its tests
cat >"$work/gtest" <<'FAKE'
#!/usr/bin/env bash
mode=${FAKE:-}
if [ "$1" = --gtest_list_tests ]; then
  case "$mode" in
    list-crash) kill -SEGV $$ ;;
    list-none) exit 0 ;;
  esac
  printf 'Suite.\n  A\n  B\n  C\n'
  exit 0
fi
IFS=: read -r -a tests <<<"${1#--gtest_filter=}"
status=0
for t in "${tests[@]}"; do
  echo "[ RUN      ] $t"
  if [ "$mode" = "stop-at:$t" ]; then
    exit 0
  fi
  if [ "$mode" = "hang:$t" ]; then
    sleep 1000
  fi
  if [ "$mode" = "fail-once:$t" ] && [ ! -e "$FAKE_STATE" ]; then
    touch "$FAKE_STATE"
    echo "[  FAILED  ] $t (1 ms)"
    status=1
  else
    echo "[       OK ] $t (1 ms)"
  fi
done
[ "$mode" = leak ] && status=1
exit "$status"
FAKE
chmod +x "$work/gtest"

# Shares: name | executable | share | shares | seconds a test | FAKE | passes
shares=(
  "all-pass|gtest|1|1|30||yes"
  "share-beyond-the-tests|gtest|4|4|30||yes"
  "missing|missing|2|4|30||no"
  "missing-beyond-the-tests|missing|4|4|30||no"
  "dies-before-main|gtest|1|4|30|list-crash|no"
  "dies-before-main-beyond|gtest|4|4|30|list-crash|no"
  "lists-none|gtest|1|4|30|list-none|no"
  "fails-once|gtest|1|4|30|fail-once:Suite.A|no"
  "ends-early|gtest|1|1|30|stop-at:Suite.B|no"
  "fails-at-its-end|gtest|1|1|30|leak|no"
  "hangs|gtest|1|1|2|hang:Suite.B|no"
)
for entry in "${shares[@]}"; do
  IFS='|' read -r name exe share count seconds mode passes <<<"$entry"
  status=0
  FAKE=$mode FAKE_STATE="$work/$name.state" timeout 60 bash "$shard" "$work/$exe" "$share" "$count" "$seconds" \
    >"$work/$name.out" 2>&1 || status=$?
  [ "$status" -ne 124 ] || fail "share $name was not cut off in its time"
  if [ "$passes" = yes ]; then
    [ "$status" -eq 0 ] || fail "share $name failed: $(cat "$work/$name.out")"
  else
    [ "$status" -ne 0 ] || fail "share $name passed: $(cat "$work/$name.out")"
  fi
done

# Stages: a build folder whose tests are commands that pass, fail, or fail
# the first time they run.
cat >"$work/once" <<'ONCE'
#!/usr/bin/env bash
# once <state file>: fails the first time, passes after.
[ -e "$1" ] && exit 0
touch "$1"
exit 1
ONCE
chmod +x "$work/once"
# folder <name> <test name:label:command>...: a build folder with these tests.
folder() {
  local dir="$work/$1" entry name label command
  shift
  mkdir -p "$dir"
  : >"$dir/CTestTestfile.cmake"
  for entry in "$@"; do
    IFS=: read -r name label command <<<"$entry"
    echo "add_test($name $command)" >>"$dir/CTestTestfile.cmake"
    if [ -n "$label" ]; then
      echo "set_tests_properties($name PROPERTIES LABELS \"$label\")" >>"$dir/CTestTestfile.cmake"
    fi
  done
  echo "$dir"
}
flaky() { echo "$work/once $work/$1.state"; }

# name | label selected | tests | retried before | passes | named as passing on its second run
stages=(
  "no-test||||no|"
  "label-without-test|threads|Unit.Passes::/bin/true||no|"
  "unit-fails-once||Unit.Passes::/bin/true;Unit.Flaky::$(flaky unit)||no|"
  "unit-fails-once-labelled|threads|Unit.Flaky:threads:$(flaky unit-labelled)||no|"
  "end-to-end-fails-once||Unit.Passes::/bin/true;E2e.Flaky:e2e:$(flaky e2e)||yes|E2e.Flaky"
  "program-test-fails-once|e2e-program|Program.Flaky:e2e-program:$(flaky program)||yes|Program.Flaky"
  "end-to-end-fails-twice||E2e.Fails:e2e:/bin/false||no|"
  "end-to-end-retried-before||E2e.Flaky:e2e:$(flaky e2e-before)|E2e.Flaky|no|"
)
for entry in "${stages[@]}"; do
  IFS='|' read -r name label tests before passes named <<<"$entry"
  IFS=';' read -r -a list <<<"$tests"
  dir=$(folder "$name" ${list[@]+"${list[@]}"})
  retried="$work/$name.retried"
  printf '%s' "${before:+$before$'\n'}" >"$retried"
  options=()
  [ -z "$label" ] || options=(--label "$label")
  status=0
  timeout 120 bash "$stage" ${options[@]+"${options[@]}"} "$dir" "$retried" >"$work/$name.out" 2>&1 || status=$?
  if [ "$passes" = yes ]; then
    [ "$status" -eq 0 ] || fail "stage $name failed: $(cat "$work/$name.out")"
  else
    [ "$status" -ne 0 ] || fail "stage $name passed: $(cat "$work/$name.out")"
  fi
  if [ -n "$named" ]; then
    grep -qxF "$named" "$retried" || fail "stage $name: $named is not listed as passing on its second run"
    grep -qF "passed only on its second run: $named" "$work/$name.out" || fail "stage $name: $named is not named"
  fi
done
echo "passed"
