#!/usr/bin/env bash
# The formatting check fails when a file is not formatted, and never passes
# having checked nothing: not in a clone, in a clone without C++ files, or
# in a clone another user owns (as a clone is when root runs the tests);
# without clang-format it says so, and when clang-format fails otherwise (a
# style it cannot read, a crash) it shows what clang-format
# said rather than naming files as not formatted.
#   checkformat_test.sh <source tree>
set -euo pipefail
source_tree=$1
. "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"
# Standard input for the check: open and silent, so that a check that read
# it would wait.
mkfifo "$work/silent"
exec 3<>"$work/silent"

formatted=$'int f()\n{\n    return 1;\n}\n'
unformatted=$'int f() {   return 1; }\n'

# tree <name> <git|plain> <formatted|unformatted|none>: a tree with the
# script and the style, as a clone (files added) or a plain folder, with
# one C++ file or none.
tree() {
  local dir="$work/$1"
  mkdir -p "$dir/scripts"
  cp "$source_tree/scripts/check-format" "$dir/scripts/"
  cp "$source_tree/.clang-format" "$dir/"
  if [ "$3" != none ]; then
    printf '%s' "${!3}" >"$dir/a.cpp"
  fi
  if [ "$2" = git ]; then
    git -C "$dir" init -q
    git -C "$dir" add -A
  fi
  echo "$dir"
}

# name | kind | file | passes
cases=(
  "formatted|git|formatted|yes"
  "unformatted|git|unformatted|no"
  "not-a-clone|plain|formatted|no"
  "no-files|git|none|no"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name kind file passes <<<"$entry"
  dir=$(tree "$name" "$kind" "$file")
  status=0
  timeout 60 bash "$dir/scripts/check-format" <&3 >"$work/$name.out" 2>&1 || status=$?
  [ "$status" -ne 124 ] || fail "$name: the check waited on its standard input"
  if [ "$passes" = yes ]; then
    [ "$status" -eq 0 ] || fail "$name: the check failed: $(cat "$work/$name.out")"
  else
    [ "$status" -ne 0 ] || fail "$name: the check passed"
  fi
done
grep -q "not formatted: a.cpp" "$work/unformatted.out" || fail "the file not formatted was not named"

# Without clang-format: the check says so, and fails. The tools it uses
# otherwise stay on the path.
mkdir -p "$work/tools"
for tool in git dirname mktemp grep cut sort sed rm cat; do
  ln -s "$(command -v "$tool")" "$work/tools/$tool"
done
dir=$(tree no-clang-format git formatted)
status=0
timeout 60 env PATH="$work/tools" "$BASH" "$dir/scripts/check-format" <&3 >"$work/no-clang-format.out" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "the check passed without clang-format"
grep -q "clang-format is not installed" "$work/no-clang-format.out" ||
  fail "the check does not say clang-format is missing: $(cat "$work/no-clang-format.out")"

# clang-format failing for another reason than a file not formatted: what
# it said is shown, and no file is named as not formatted.
# name | how the tree is spoiled | what the output says
failures=(
  "style-unreadable|style|Unknown value"
  "clang-format-crashes|crash|the test says no"
)
mkdir -p "$work/crashing"
printf '#!/bin/sh\necho "clang-format: the test says no" >&2\nexit 139\n' >"$work/crashing/clang-format"
chmod +x "$work/crashing/clang-format"
for entry in "${failures[@]}"; do
  IFS='|' read -r name how says <<<"$entry"
  dir=$(tree "$name" git formatted)
  path=$PATH
  case "$how" in
    style) echo "BasedOnStyle: NoSuchStyle" >"$dir/.clang-format" ;;
    crash) path="$work/crashing:$PATH" ;;
  esac
  status=0
  timeout 60 env PATH="$path" bash "$dir/scripts/check-format" <&3 >"$work/$name.out" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "$name: the check passed"
  grep -qF "$says" "$work/$name.out" || fail "$name: the check does not show what clang-format said: $(cat "$work/$name.out")"
  if grep -q "not formatted" "$work/$name.out"; then
    fail "$name: a file is named as not formatted: $(cat "$work/$name.out")"
  fi
done

# A clone another user owns, checked by root.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  dir=$(tree foreign git unformatted)
  chown -R nobody "$dir"
  status=0
  timeout 60 bash "$dir/scripts/check-format" <&3 >"$work/foreign.out" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "a clone of another user's passed unchecked"
  grep -q "not formatted: a.cpp" "$work/foreign.out" || fail "a clone of another user's was not checked: $(cat "$work/foreign.out")"
fi
echo "passed"
