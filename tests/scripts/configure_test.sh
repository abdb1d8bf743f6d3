#!/usr/bin/env bash
# Whatever a build folder held before, a script configures it with its own
# options or stops and says why: a folder made with another compiler (a
# plain "cmake -B build", or one made before clang was installed), whose
# cache CMake would throw away keeping the compiler alone, or with a
# compiler no longer installed, is started afresh; an option the project
# does not take stops the script, named. A folder already configured with
# the same options is not configured again (a second scripts/run builds
# nothing and starts at once), unless a program or package the CMake files
# look for was installed since: then it is, and finds it. An option that
# changes the programs and that the script does not give is set all the
# same (a folder configured by hand with a sanitizer builds no sanitized
# program for scripts/build). Checked on a small project of its own with
# the scripts' configure (scripts/configure) and scripts/build; and every
# option and every probe the tree's CMake files have is one the configure
# gives or looks at.
#   configure_test.sh <source tree>
set -euo pipefail
source_tree=$1
. "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"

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
option(MARLPINE_WEBENGINE "" ON)
if(OVERRIDE)
  set(MARLPINE_OVERRIDDEN OFF CACHE BOOL "" FORCE)
endif()
if(PROBE)
  find_program(PROBED_PROGRAM marlpine-probed-program)
  find_package(MarlpineProbed QUIET)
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

# scripts/build in a folder configured by hand, with the scripts' compiler,
# for a program of another kind: the options the script leaves unsaid are
# set all the same.
plain_cmake "$work/by-hand" "${compiler_options[@]}" -DMARLPINE_SANITIZE=ON -DMARLPINE_WEBENGINE=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=address
"$tree/scripts/build" "$work/by-hand" -DMARLPINE_TESTS=OFF >"$work/build.out" 2>&1 ||
  fail "scripts/build in a folder configured by hand: $(cat "$work/build.out")"
[ "$(cached "$work/by-hand" MARLPINE_SANITIZE)" = OFF ] && [ "$(cached "$work/by-hand" MARLPINE_WEBENGINE)" = ON ] &&
  [ -z "$(cached "$work/by-hand" CMAKE_CXX_FLAGS)" ] ||
  fail "scripts/build kept options of a folder configured by hand: MARLPINE_SANITIZE=$(cached "$work/by-hand" \
MARLPINE_SANITIZE) MARLPINE_WEBENGINE=$(cached "$work/by-hand" MARLPINE_WEBENGINE) CMAKE_CXX_FLAGS=$(cached \
"$work/by-hand" CMAKE_CXX_FLAGS)"

# A program and a package the CMake files look for, missing at the first
# configure and installed before the second, which finds them; the options
# are the same both times.
mkdir -p "$work/tools" "$work/prefix"
configure_probed_programs+=(marlpine-probed-program)
configure_probed_packages+=(MarlpineProbed)
probed() {
  PATH="$work/tools:$PATH" configure_quietly "$work/probed" -DPROBE=ON -DCMAKE_PREFIX_PATH="$work/prefix" ||
    fail "$(cat "$work/configure.out")"
}
probed
case "$(cached "$work/probed" PROBED_PROGRAM)" in *NOTFOUND) ;; *) fail "a program not installed was found" ;; esac
printf '#!/bin/sh\n' >"$work/tools/marlpine-probed-program"
chmod +x "$work/tools/marlpine-probed-program"
probed
[ "$(cached "$work/probed" PROBED_PROGRAM)" = "$work/tools/marlpine-probed-program" ] ||
  fail "a program installed after the first configure was not found: $(cached "$work/probed" PROBED_PROGRAM)"
mkdir -p "$work/prefix/lib/cmake/MarlpineProbed"
: >"$work/prefix/lib/cmake/MarlpineProbed/MarlpineProbedConfig.cmake"
probed
[ "$(cached "$work/probed" MarlpineProbed_DIR)" = "$work/prefix/lib/cmake/MarlpineProbed" ] ||
  fail "a package installed after the first configure was not found: $(cached "$work/probed" MarlpineProbed_DIR)"
before=$(configures "$work/probed")
probed
[ "$(configures "$work/probed")" -eq "$before" ] || fail "a folder whose probes found the same was configured again"

# The tree's own CMake files: each program or package they may go without
# (a probe not REQUIRED) is one the configure looks at, and each option
# that changes the programs is one it gives. The options that do not: the
# tests' and benchmarks' builds, their shares, the precompiled headers; and
# the build type, which every script gives.
not_of_the_programs=" MARLPINE_TESTS MARLPINE_BENCH MARLPINE_TEST_SHARDS MARLPINE_PCH CMAKE_BUILD_TYPE "
. "$source_tree/scripts/configure"
mapfile -t cmake_files < <(cd "$source_tree" && git -c safe.directory="$source_tree" ls-files 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake')
[ ${#cmake_files[@]} -gt 0 ] || fail "git lists no CMake file in $source_tree"
probes=$(cd "$source_tree" && cat "${cmake_files[@]}" | tr '\n' ' ' | grep -oE 'find_(program|package)\([^)]*\)' |
  grep -v REQUIRED) || true
while read -r call; do
  [ -n "$call" ] || continue
  read -r -a words <<<"$(sed 's/^find_[a-z]*(//; s/)$//' <<<"$call")"
  case "$call" in
    find_program*)
      names=("${words[1]}")
      if [ "${words[1]}" = NAMES ]; then
        names=()
        for word in "${words[@]:2}"; do
          [[ "$word" =~ ^[A-Z_]+$ ]] && break
          names+=("$word")
        done
      fi
      for name in "${names[@]}"; do
        [[ " ${configure_probed_programs[*]} " == *" $name "* ]] ||
          fail "the CMake files look for the program $name, which scripts/configure does not look at ($call)"
      done ;;
    find_package*)
      [[ " ${configure_probed_packages[*]} " == *" ${words[0]} "* ]] ||
        fail "the CMake files look for the package ${words[0]}, which scripts/configure does not look at ($call)" ;;
  esac
done <<<"$probes"
options=$(cd "$source_tree" && cat "${cmake_files[@]}" |
  sed -nE 's/.*option\((MARLPINE_[A-Z_]+|CMAKE_[A-Z_]+).*/\1/p; s/.*set\((MARLPINE_[A-Z_]+|CMAKE_[A-Z_]+) .*CACHE.*/\1/p' |
  sort -u)
[ -n "$options" ] || fail "no option found in the CMake files"
for option in $options; do
  [[ "$not_of_the_programs" == *" $option "* ]] && continue
  [[ " ${configure_program_defaults[*]} " == *" -D$option="* ]] ||
    fail "the CMake files have the option $option, which scripts/configure does not give"
done
echo "passed"
