#!/usr/bin/env bash
# Runs sharing the local server: closing one client leaves the server to the
# others, the last run to end stops it, and a server no run started is left
# alone.
#   withlocalserver_test.sh <server program> <with-localserver script>
set -euo pipefail
server=$1
with=$2
work=$(mktemp -d)
export MARLPINE_RUN_STATE="$work/state"
children=()
cleanup() {
  local pid
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

port=
for _ in $(seq 50); do
  candidate=$((30000 + RANDOM % 30000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
    port=$candidate
    break
  fi
done
[ -n "$port" ] || fail "no free port"

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
# wait_until <what> <command...>: polls for up to 60 s.
wait_until() {
  local what=$1
  shift
  local i
  for i in $(seq 1200); do
    "$@" && return 0
    sleep 0.05
  done
  fail "$what"
}
runs_known() { [ "$(ls "$MARLPINE_RUN_STATE/port-$port.runs" 2>/dev/null | wc -l)" -eq "$1" ]; }
not() { ! "$@"; }

# A client stands in as a command that runs until its line arrives.
start_run() {
  local name=$1
  mkfifo "$work/$name"
  "$with" "$server" "$port" bash -c 'read -r _ <"$1"' client "$work/$name" &
  children+=($!)
  eval "${name}_pid=$!"
}
end_run() {
  local name=$1 pid_var="${1}_pid"
  echo done >"$work/$name"
  wait "${!pid_var}" || fail "run $name failed"
}

# Two runs on one server; the first to end leaves it to the second.
start_run first
wait_until "the first run starts a server" listening
wait_until "the first run is known" runs_known 1
start_run second
wait_until "the second run is known" runs_known 2
end_run first
listening || fail "the server stopped while the second run used it"
start_run third
wait_until "the third run is known" runs_known 2
end_run second
listening || fail "the server stopped while the third run used it"
end_run third
wait_until "the last run stops the server" not listening

# A server that no run started outlives the runs.
"$server" --quiet --port "$port" </dev/null >/dev/null 2>&1 &
own=$!
children+=("$own")
wait_until "a server of our own listens" listening
start_run fourth
wait_until "the fourth run is known" runs_known 1
end_run fourth
listening || fail "a run stopped a server it did not start"
kill "$own"
wait "$own" 2>/dev/null || true

