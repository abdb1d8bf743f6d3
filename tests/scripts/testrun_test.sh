#!/usr/bin/env bash
# A test run fails whenever a test fails, and never passes having tested
# nothing. A unit test executable's share (tests/support/run-test-shard)
# fails when the executable is missing, dies before its tests, lists none
# that runs, ends before it has run each of its share, fails at its end, or
# has a test that fails once: unit tests run once. A disabled test fails
# nothing and is named, as is a test that skips itself. A stage of
# scripts/test (tests/support/run-ctest) fails when it finds no test, when a
# unit test fails once, and when an end-to-end test fails with anything but
# a wait running out (its output says; tests/scripts/e2eretry_test.sh checks
# the tests' side): a check that failed, a sanitizer report, a signal, its
# time running out; when it fails twice, or once after it passed only on its
# second run in an earlier stage; and with MARLPINE_NO_RETRY=1. An
# end-to-end test whose waits ran out and that passes on its second run
# passes, named as such. The tests that skipped themselves or are disabled
# are listed; the tests of a stage without --programs start no program the
# environment names.
#   testrun_test.sh <source tree>
set -euo pipefail
source_tree=$1
shard="$source_tree/tests/support/run-test-shard"
stage="$source_tree/tests/support/run-ctest"
. "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"

# A stand-in for a GoogleTest executable with the tests Suite.A, Suite.B and
# Suite.C, which pass unless FAKE tells otherwise:
#   list-crash      dies when asked for its list
#   list-none       lists no test
#   disabled        also lists Suite.DISABLED_D and DISABLED_Off.E, which
#                   GoogleTest never runs
#   all-disabled    lists only DISABLED_Off.E
#   skip:T          T skips itself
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
    all-disabled) printf 'DISABLED_Off.\n  E\n'; exit 0 ;;
  esac
  printf 'Suite.\n  A\n  B\n  C\n'
  [ "$mode" != disabled ] || printf '  DISABLED_D\nDISABLED_Off.\n  E\n'
  exit 0
fi
IFS=: read -r -a tests <<<"${1#--gtest_filter=}"
status=0
for t in "${tests[@]}"; do
  case "$t" in
    *DISABLED_*) echo "[ DISABLED ] $t"; continue ;;
  esac
  echo "[ RUN      ] $t"
  if [ "$mode" = "skip:$t" ]; then
    echo "[  SKIPPED ] $t (1 ms)"
    continue
  fi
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
  "with-disabled-tests|gtest|1|1|30|disabled|yes"
  "with-disabled-tests-second-share|gtest|2|2|30|disabled|yes"
  "only-disabled-tests|gtest|1|1|30|all-disabled|no"
  "a-test-skips|gtest|1|1|30|skip:Suite.B|yes"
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
# Each disabled test is named once, by the first share; each skipped test by
# its share.
for t in Suite.DISABLED_D DISABLED_Off.E; do
  grep -qxF "run-test-shard: disabled $t" "$work/with-disabled-tests.out" || fail "the disabled $t is not named"
  if grep -qF "run-test-shard: disabled $t" "$work/with-disabled-tests-second-share.out"; then
    fail "the disabled $t is named by a second share"
  fi
done
grep -qxF "run-test-shard: skipped Suite.B" "$work/a-test-skips.out" || fail "the skipped Suite.B is not named"

# Stages: a build folder whose tests are commands that pass, fail, or fail
# the first time they run, in one way or another.
cat >"$work/once" <<'ONCE'
#!/usr/bin/env bash
# once <state file> <test> <how>: fails the first time, as <how> says, and
# passes after:
#   check      a check failed (no word of a wait)
#   ran-out    each failure came when a wait ran out, as the tests' main says
#   asan, ubsan, lsan, tsan
#              that, and a sanitizer's report
#   segv       that, and then a crash
#   hang       that, and then past its time
[ -e "$1" ] && exit 0
touch "$1"
verdict="marlpine-e2e: every failure of $2 came when a wait ran out"
case "$3" in
  check) echo "a.cpp:1: Failure" ;;
  ran-out) echo "marlpine-wait: ran out after 20000 ms: a line"; echo "$verdict" ;;
  asan) echo "$verdict"; echo "==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x1" ;;
  ubsan) echo "$verdict"; echo "a.cpp:1:2: runtime error: signed integer overflow" ;;
  lsan) echo "$verdict"; echo "==1==ERROR: LeakSanitizer: detected memory leaks" ;;
  tsan) echo "$verdict"; echo "WARNING: ThreadSanitizer: data race (pid=1)" ;;
  segv) echo "$verdict"; kill -SEGV $$ ;;
  hang) echo "$verdict"; exec sleep 60 ;;
esac
exit 1
ONCE
chmod +x "$work/once"
# folder <name> <test name:label:seconds:command>...: a build folder with
# these tests (no label, or ctest's default time, when empty).
folder() {
  local dir="$work/$1" entry name label seconds command
  shift
  mkdir -p "$dir"
  : >"$dir/CTestTestfile.cmake"
  for entry in "$@"; do
    IFS=: read -r name label seconds command <<<"$entry"
    echo "add_test($name $command)" >>"$dir/CTestTestfile.cmake"
    if [ -n "$label" ]; then
      echo "set_tests_properties($name PROPERTIES LABELS \"$label\")" >>"$dir/CTestTestfile.cmake"
    fi
    if [ -n "$seconds" ]; then
      echo "set_tests_properties($name PROPERTIES TIMEOUT $seconds)" >>"$dir/CTestTestfile.cmake"
    fi
  done
  echo "$dir"
}
# flaky <state name> <test> <how>: a command that fails once.
flaky() { echo "$work/once $work/$1.state $2 $3"; }
skips="/bin/sh -c \"echo '[  SKIPPED ] Unit.Skips (1 ms)'\""

# name | label selected | tests | retried before | MARLPINE_NO_RETRY | passes | named as passing on its second run
stages=(
  "no-test|||||no|"
  "label-without-test|threads|Unit.Passes:::/bin/true|||no|"
  "unit-fails-once||Unit.Passes:::/bin/true;Unit.Flaky:::$(flaky unit Unit.Flaky ran-out)|||no|"
  "unit-fails-once-labelled|threads|Unit.Flaky:threads::$(flaky unit-labelled Unit.Flaky ran-out)|||no|"
  "end-to-end-wait-ran-out||Unit.Passes:::/bin/true;E2e.Flaky:e2e::$(flaky e2e E2e.Flaky ran-out)|||yes|E2e.Flaky"
  "program-test-wait-ran-out|e2e-program|Program.Flaky:e2e-program::$(flaky program Program.Flaky ran-out)|||yes|Program.Flaky"
  "end-to-end-wait-ran-out-no-retry||E2e.Flaky:e2e::$(flaky e2e-no-retry E2e.Flaky ran-out)||1|no|"
  "end-to-end-check-failed||E2e.Flaky:e2e::$(flaky e2e-check E2e.Flaky check)|||no|"
  "program-test-check-failed|e2e-program|Program.Flaky:e2e-program::$(flaky program-check Program.Flaky check)|||no|"
  "end-to-end-address-sanitizer||E2e.Flaky:e2e::$(flaky e2e-asan E2e.Flaky asan)|||no|"
  "program-test-address-sanitizer|e2e-program|Program.Flaky:e2e-program::$(flaky program-asan Program.Flaky asan)|||no|"
  "end-to-end-undefined-behavior||E2e.Flaky:e2e::$(flaky e2e-ubsan E2e.Flaky ubsan)|||no|"
  "end-to-end-leak||E2e.Flaky:e2e::$(flaky e2e-lsan E2e.Flaky lsan)|||no|"
  "end-to-end-race||E2e.Flaky:e2e::$(flaky e2e-tsan E2e.Flaky tsan)|||no|"
  "end-to-end-crash||E2e.Flaky:e2e::$(flaky e2e-segv E2e.Flaky segv)|||no|"
  "end-to-end-past-its-time||E2e.Flaky:e2e:2:$(flaky e2e-hang E2e.Flaky hang)|||no|"
  "end-to-end-fails-twice||E2e.Fails:e2e::/bin/false|||no|"
  "end-to-end-retried-before||E2e.Flaky:e2e::$(flaky e2e-before E2e.Flaky ran-out)|E2e.Flaky||no|"
  "skipped-and-disabled||Unit.Passes:::/bin/true;Unit.Skips:::$skips;Unit.Off:::/bin/true|||yes|"
)
for entry in "${stages[@]}"; do
  IFS='|' read -r name label tests before no_retry passes named <<<"$entry"
  IFS=';' read -r -a list <<<"$tests"
  dir=$(folder "$name" ${list[@]+"${list[@]}"})
  if [ "$name" = skipped-and-disabled ]; then
    cat >>"$dir/CTestTestfile.cmake" <<'PROPERTIES'
set_tests_properties(Unit.Skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
set_tests_properties(Unit.Off PROPERTIES DISABLED TRUE)
PROPERTIES
  fi
  retried="$work/$name.retried"
  printf '%s' "${before:+$before$'\n'}" >"$retried"
  options=(--skipped "$work/$name.skipped")
  [ -z "$label" ] || options+=(--label "$label")
  status=0
  MARLPINE_NO_RETRY=$no_retry timeout 120 bash "$stage" "${options[@]}" "$dir" "$retried" >"$work/$name.out" 2>&1 ||
    status=$?
  if [ "$passes" = yes ]; then
    [ "$status" -eq 0 ] || fail "stage $name failed: $(cat "$work/$name.out")"
  else
    [ "$status" -ne 0 ] || fail "stage $name passed: $(cat "$work/$name.out")"
  fi
  if [ -n "$named" ]; then
    grep -qxF "$named" "$retried" || fail "stage $name: $named is not listed as passing on its second run"
    grep -qF "passed only on its second run: $named" "$work/$name.out" || fail "stage $name: $named is not named"
  elif [ -z "$before" ] && [ -s "$retried" ]; then
    fail "stage $name: listed as passing on a second run: $(cat "$retried")"
  fi
done
for t in "Unit.Skips (skipped)" "Unit.Off (disabled)"; do
  grep -qxF "$t" "$work/skipped-and-disabled.skipped" || fail "$t is not listed: $(cat "$work/skipped-and-disabled.out")"
done

# A stage's shares name the tests they skipped and the disabled ones.
dir=$(folder shares "Shares.1:::bash $shard $work/gtest 1 2 30" "Shares.2:::bash $shard $work/gtest 2 2 30")
status=0
FAKE=disabled timeout 120 bash "$stage" --skipped "$work/shares.skipped" "$dir" "$work/shares.retried" \
  >"$work/shares.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "a stage of shares with disabled tests failed: $(cat "$work/shares.out")"
for t in "Suite.DISABLED_D (disabled)" "DISABLED_Off.E (disabled)"; do
  grep -qxF "$t" "$work/shares.skipped" || fail "$t is not listed: $(cat "$work/shares.out")"
done

# Without --programs, the tests start the build's own programs, whatever the
# environment named.
dir=$(folder own-programs "E2e.OwnPrograms:e2e::/bin/sh -c \"test -z \\\"\$MARLPINE_E2E_QT\$MARLPINE_E2E_VARN\$MARLPINE_E2E_STARTED\\\"\"")
status=0
MARLPINE_E2E_QT=/bin/false MARLPINE_E2E_VARN=/bin/false MARLPINE_E2E_STARTED=$work/started \
  timeout 120 bash "$stage" "$dir" "$work/own-programs.retried" >"$work/own-programs.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "a stage without --programs kept the programs the environment named: $(cat "$work/own-programs.out")"

# A test run whose tests need a program the machine lacks stops before it
# builds anything, and names it, rather than building fewer tests: the
# run's script in a tree of its own, with each of those programs taken off
# the path in turn.
mkdir -p "$work/tree/scripts"
for script in test configure compiler program-options check-format; do
  cp "$source_tree/scripts/$script" "$work/tree/scripts/"
done
# The system's programs, the first on the path winning.
mkdir -p "$work/path"
for dir in /bin /usr/bin /usr/local/bin; do
  [ -d "$dir" ] && ln -sf "$dir"/* "$work/path/" 2>/dev/null
done
for tool in Xvfb trayer sox; do
  taken=
  if [ -L "$work/path/$tool" ]; then
    taken=$(readlink "$work/path/$tool")
    rm "$work/path/$tool"
  fi
  status=0
  PATH="$work/path" timeout 120 bash "$work/tree/scripts/test" >"$work/without-$tool.out" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "a test run without $tool passed"
  grep -q "^  $tool " "$work/without-$tool.out" || fail "a test run without $tool does not name it: $(cat "$work/without-$tool.out")"
  [ -z "$(ls -d "$work"/tree/build-* 2>/dev/null)" ] || fail "a test run without $tool built something"
  [ -z "$taken" ] || ln -s "$taken" "$work/path/$tool"
done
echo "passed"
