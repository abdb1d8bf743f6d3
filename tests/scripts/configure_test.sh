#!/usr/bin/env bash
# Whatever a build folder held before, a script configures it with its own
# options or stops and says why: a folder made with another compiler (a
# plain "cmake -B build", or one made before clang was installed), whose
# cache CMake would throw away keeping the compiler alone, or with a
# compiler no longer installed, is started afresh; an option the project
# does not take stops the script, named. A folder already configured with
# the same options is not configured again (a second scripts/run builds
# nothing and starts at once). Checked on a small project of its own with
# the scripts' configure (scripts/configure) and scripts/build.
#   configure_test.sh <source tree>
set -euo pipefail
source_tree=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The project: the options the scripts give, one it overrides when told to,
# and a count of its configures.
tree="$work/tree"
mkdir -p "$tree/scripts"
for script in build compiler configure program-options; do
  cp "$source_tree/scripts/$script" "$tree/scripts/"
done
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.18)
project(Small LANGUAGES CXX)
option(MARLPINE_SANITIZE "" OFF)
option(MARLPINE_TESTS "" ON)
option(MARLPINE_OVERRIDDEN "" OFF)
if(OVERRIDE)
  set(MARLPINE_OVERRIDDEN OFF CACHE BOOL "" FORCE)
endif()
file(APPEND "${CMAKE_BINARY_DIR}/configures" "configured\n")
CMAKE

# cached <folder> <name>: the value in the folder's cache.
cached() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}
configures() {
  wc -l <"$1/configures"
}
plain_cmake() {
  cmake -S "$tree" -B "$@" >"$work/plain.out" 2>&1 || fail "plain cmake: $(cat "$work/plain.out")"
}
configure_quietly() {
  configure "$tree" "$@" >"$work/configure.out" 2>&1
}
. "$tree/scripts/configure"

# A folder made with the system's compiler under the name cc/c++, configured
# with gcc/g++: two compilers for CMake, which compares their paths.
plain_cmake "$work/named-otherwise"
configure_quietly "$work/named-otherwise" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DMARLPINE_SANITIZE=ON ||
  fail "another compiler: $(cat "$work/configure.out")"
[ "$(cached "$work/named-otherwise" MARLPINE_SANITIZE)" = ON ] ||
  fail "a folder made with another compiler lost its options: $(cat "$work/configure.out")"

# A folder made with a compiler no longer installed.
mkdir -p "$work/bin"
printf '#!/bin/sh\nexec cc "$@"\n' >"$work/bin/cc"
printf '#!/bin/sh\nexec c++ "$@"\n' >"$work/bin/c++"
chmod +x "$work/bin/cc" "$work/bin/c++"
plain_cmake "$work/gone" -DCMAKE_C_COMPILER="$work/bin/cc" -DCMAKE_CXX_COMPILER="$work/bin/c++"
rm -r "$work/bin"
configure_quietly "$work/gone" -DMARLPINE_SANITIZE=ON || fail "a compiler gone: $(cat "$work/configure.out")"
[ "$(cached "$work/gone" MARLPINE_SANITIZE)" = ON ] || fail "a folder whose compiler is gone lost its options"
grep -q "started afresh" "$work/configure.out" || fail "a folder started afresh does not say so"

# An option the project does not take.
if configure_quietly "$work/overridden" -DOVERRIDE=ON -DMARLPINE_OVERRIDDEN=ON; then
  fail "an option the project overrode passed unsaid"
fi
grep -q "MARLPINE_OVERRIDDEN" "$work/configure.out" || fail "the option not taken is not named: $(cat "$work/configure.out")"

# Configured once for the same options; again when they change.
configure_quietly "$work/again" -DMARLPINE_TESTS=OFF || fail "$(cat "$work/configure.out")"
configure_quietly "$work/again" -DMARLPINE_TESTS=OFF || fail "$(cat "$work/configure.out")"
[ "$(configures "$work/again")" -eq 1 ] || fail "a folder configured with the same options was configured again"
configure_quietly "$work/again" -DMARLPINE_TESTS=ON || fail "$(cat "$work/configure.out")"
[ "$(configures "$work/again")" -eq 2 ] && [ "$(cached "$work/again" MARLPINE_TESTS)" = ON ] ||
  fail "a folder given other options was not configured with them"

# scripts/build, as scripts/run uses it, in a folder a plain cmake made with
# a compiler other than the one of scripts/compiler (clang, where it is
# installed: the scripts' own, then, differs from the system's).
. "$tree/scripts/program-options"
if [ "$compiler_name" = clang ]; then
  plain_cmake "$work/build" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
  "$tree/scripts/build" "$work/build" -DMARLPINE_TESTS=OFF >"$work/build.out" 2>&1 ||
    fail "scripts/build: $(cat "$work/build.out")"
  [ "$(cached "$work/build" CMAKE_BUILD_TYPE)" = RelWithDebInfo ] && [ "$(cached "$work/build" CMAKE_UNITY_BUILD)" = ON ] &&
    [ "$(cached "$work/build" MARLPINE_TESTS)" = OFF ] ||
    fail "scripts/build in a folder made with another compiler lost its options: $(cat "$work/build.out")"
else
  echo "clang is not installed: scripts/build's own compiler is the system's; that case is not checked"
fi
echo "passed"
