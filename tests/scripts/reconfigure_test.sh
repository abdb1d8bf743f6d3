#!/usr/bin/env bash
# A second configure of an unchanged tree rewrites no file but CMake's own
# (its cache, CMakeFiles/, the build files): a file a build step reads,
# rewritten, makes the next build do its work again (it relinked MarlpineQt
# at each scripts/run). Configured as scripts/run configures the programs.
#   reconfigure_test.sh <source tree>
set -euo pipefail
source_tree=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$source_tree/scripts/program-options"
generator=()
if command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
build="$work/build"
configure_tree() {
  cmake -S "$source_tree" -B "$build" "${generator[@]}" "${program_options[@]}" -DMARLPINE_TESTS=OFF \
    >"$work/configure.out" 2>&1 || { cat "$work/configure.out" >&2; exit 1; }
}
configure_tree
touch "$work/configured"
configure_tree
rewritten=$(cd "$build" && find . -type f -newer "$work/configured" \
  -not -path './CMakeFiles/*' -not -name CMakeCache.txt -not -name build.ninja -not -name Makefile \
  -not -name compile_commands.json)
if [ -n "$rewritten" ]; then
  echo "FAILED: a second configure rewrote:" >&2
  echo "$rewritten" >&2
  exit 1
fi
echo "passed"
