# Sourced by the script tests, after `set -euo pipefail`: a scratch folder,
# $work, removed when the test ends however it ends, and fail, which ends the
# test with its message.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
