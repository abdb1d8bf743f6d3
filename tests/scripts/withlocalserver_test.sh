#!/usr/bin/env bash
# Runs sharing the local server: one server while any run's client runs,
# however the runs end (in any order, signalled or killed outright), none
# within seconds after the last; a server no run started is left alone; runs
# started together start one server; a server that cannot start says why and
# its client is not started; a state folder that is not the user's own is
# refused.
#   withlocalserver_test.sh <server program> <with-localserver script>
set -euo pipefail
server_program=$1
with=$2
work=$(mktemp -d)
export MARLPINE_RUN_STATE="$work/state"
children=()
cleanup() {
  local pid
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  # A server a keeper of these runs still holds goes with its keeper.
  local keeper
  for keeper in "$MARLPINE_RUN_STATE"/*.keeper; do
    [ -e "$keeper" ] || continue
    read -r pid _ <"$keeper" && kill "$pid" 2>/dev/null || true
  done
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

# The server the runs start: the real one, counting its starts.
server="$work/server"
cat >"$server" <<EOF
#!/usr/bin/env bash
echo started >>"$work/starts"
exec "$server_program" "\$@"
EOF
chmod +x "$server"
starts() { [ "$(cat "$work/starts" 2>/dev/null | wc -l)" -eq "$1" ]; }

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
exists() { [ -e "$1" ]; }

# A client stands in as a command that says it started and runs until its
# line arrives. The run's process is the client's.
start_run() {
  local name=$1
  mkfifo "$work/$name"
  "$with" "$server" "$port" bash -c 'touch "$1.started"; read -r _ <"$1"' client "$work/$name" &
  children+=($!)
  eval "${name}_pid=$!"
}
end_run() {
  local name=$1 pid_var="${1}_pid"
  echo done >"$work/$name"
  wait "${!pid_var}" || fail "run $name failed"
}
run_pid() {
  local pid_var="${1}_pid"
  echo "${!pid_var}"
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
wait_until "the third run's client starts" exists "$work/third.started"
end_run second
listening || fail "the server stopped while the third run used it"
end_run third
wait_until "the last run stops the server" not listening
starts 1 || fail "three overlapping runs started $(wc -l <"$work/starts") servers"

# A run killed outright, the last one: the server goes within seconds.
start_run fourth
wait_until "the fourth run's client starts" exists "$work/fourth.started"
listening || fail "the fourth run's client started before its server listened"
kill -9 "$(run_pid fourth)"
wait_until "the server stops after its last run was killed" not listening

# A termination signal to a run ends its client; the other run keeps the
# server, which stops when that one is killed too.
start_run fifth
start_run sixth
wait_until "the fifth run's client starts" exists "$work/fifth.started"
wait_until "the sixth run's client starts" exists "$work/sixth.started"
kill -TERM "$(run_pid fifth)"
wait "$(run_pid fifth)" 2>/dev/null && fail "the fifth run's client did not get the signal"
listening || fail "the server stopped while the sixth run used it"
kill -9 "$(run_pid sixth)"
wait_until "the server stops after the last run was killed" not listening

# Runs started together start one server.
rm -f "$work/starts"
for name in r1 r2 r3 r4 r5 r6; do start_run "$name"; done
for name in r1 r2 r3 r4 r5 r6; do
  wait_until "run $name's client starts" exists "$work/$name.started"
done
starts 1 || fail "six runs started together started $(wc -l <"$work/starts") servers"
for name in r4 r2 r6; do end_run "$name"; done
for name in r1 r5 r3; do kill -9 "$(run_pid "$name")"; done
wait_until "the server stops after runs ended and killed in any order" not listening

# A server that no run started outlives the runs.
"$server_program" --quiet --port "$port" </dev/null >/dev/null 2>&1 &
own=$!
children+=("$own")
wait_until "a server of our own listens" listening
start_run seventh
wait_until "the seventh run is known" runs_known 1
end_run seventh
listening || fail "a run stopped a server it did not start"
kill "$own"
wait "$own" 2>/dev/null || true
wait_until "our own server stops" not listening

# A server that cannot start says why, and the client is not started.
broken="$work/broken-server"
printf '#!/usr/bin/env bash\necho "cannot listen: the test says no" >&2\nexit 3\n' >"$broken"
chmod +x "$broken"
status=0
"$with" "$broken" "$port" touch "$work/client-ran" 2>"$work/broken.err" || status=$?
[ "$status" -ne 0 ] || fail "a run whose server could not start succeeded"
[ ! -e "$work/client-ran" ] || fail "the client started without a server"
grep -q "the test says no" "$work/broken.err" || fail "the server's reason was not shown: $(cat "$work/broken.err")"

# A state folder that is not the user's own is not used.
link="$work/elsewhere"
mkdir "$work/target"
ln -s "$work/target" "$link"
status=0
MARLPINE_RUN_STATE="$link" "$with" "$server" "$port" touch "$work/client-ran" 2>/dev/null || status=$?
[ "$status" -ne 0 ] && [ ! -e "$work/client-ran" ] || fail "a state folder reached through a link was used"
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  foreign="$work/foreign"
  mkdir -m 777 "$foreign"
  chown nobody "$foreign"
  status=0
  MARLPINE_RUN_STATE="$foreign" "$with" "$server" "$port" touch "$work/client-ran" 2>/dev/null || status=$?
  [ "$status" -ne 0 ] && [ ! -e "$work/client-ran" ] || fail "a state folder another user made was used"
fi
listening && fail "a refused run started a server"
echo "passed"
