#!/usr/bin/env bash
# Runs sharing the local server: one server while any run's client runs,
# however the runs end (in any order, signalled or killed outright), none
# after the last, within a generous bound of the second the script promises
# (how long each stop took is printed); a server whose keeper was
# killed outright goes with it; one keeper at a time, named by its record; a
# run killed while it waits for its server leaves none; a server no run
# started is left alone; runs started together start one server; a server
# that cannot start says why and its client is not started; a state folder
# that is not the user's own, or holds a link where a record goes, is
# refused.
#   withlocalserver_test.sh <server program> <with-localserver script>
set -euo pipefail
server_program=$1
with=$2
work=$(mktemp -d)
export MARLPINE_RUN_STATE="$work/state"
children=()
# The start time of a process (clock ticks since boot), empty for one that
# has ended: tells a process from a later one given the same id.
started_at() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  read -r -a fields <<<"${stat##*) }"
  [ "${fields[0]}" = Z ] || echo "${fields[19]}"
}
# The keeper its record names, when that keeper still runs.
keeper_pid() {
  local pid since
  read -r pid since 2>/dev/null <"$MARLPINE_RUN_STATE/port-$port.keeper" || return 1
  [ -n "$since" ] && [ "$(started_at "$pid")" = "$since" ] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- ' --keeper ' || return 1
  echo "$pid"
}
keeper_lives() { keeper_pid >/dev/null; }
cleanup() {
  local pid
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  # A server a keeper of these runs still holds goes with its keeper.
  if pid=$(keeper_pid); then
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A port below the system's ephemeral range, which the tests running beside
# this one take their connections' ports from.
read -r ephemeral _ </proc/sys/net/ipv4/ip_local_port_range
top=$((ephemeral < 30000 ? ephemeral : 30000))
[ "$top" -gt 20000 ] || fail "the ephemeral range starts at $ephemeral, below the ports this test takes"
port=
for _ in $(seq 50); do
  candidate=$((20000 + RANDOM % (top - 20000)))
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
echo \$\$ >"$work/server.pid"
exec "$server_program" "\$@"
EOF
chmod +x "$server"
# One that waits for a line at its gate before it starts.
slow_server="$work/slow-server"
cat >"$slow_server" <<EOF
#!/usr/bin/env bash
touch "$work/slow-server.waiting"
read -r _ <"$work/gate"
exec "$server" "\$@"
EOF
chmod +x "$slow_server"
mkfifo "$work/gate"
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
# still_listening <what>: the server listens throughout the next second, past
# a keeper's poll, which would have stopped it by then.
still_listening() {
  local i
  for i in $(seq 20); do
    listening || fail "$1"
    sleep 0.05
  done
}
# timed_until <what> <command...>: waits for a server to stop, and prints
# how long it took. scripts/with-localserver promises a stop within a second
# of the last run's end; a busy machine delays the keeper's poll, so the
# test fails only past ten times that. The clock is read without starting a
# process, which a busy machine would delay too.
stop_bound=10000000
longest_wait=0
timed_until() {
  local what=$1
  shift
  local start=${EPOCHREALTIME/./} waited
  until "$@"; do
    [ $((${EPOCHREALTIME/./} - start)) -lt "$stop_bound" ] || fail "$what: not within $(seconds "$stop_bound") s"
    sleep 0.02
  done
  waited=$((${EPOCHREALTIME/./} - start))
  [ "$waited" -le "$longest_wait" ] || longest_wait=$waited
  printf '%s: %s s\n' "$what" "$(seconds "$waited")"
}
seconds() { printf '%d.%03d' $(($1 / 1000000)) $(($1 / 1000 % 1000)); }
runs_known() { [ "$(ls "$MARLPINE_RUN_STATE/port-$port.runs" 2>/dev/null | wc -l)" -eq "$1" ]; }
not() { ! "$@"; }
exists() { [ -e "$1" ]; }

# A client stands in as a command that says it started and runs until its
# line arrives. The run's process is the client's.
start_run() {
  local name=$1 program=${2:-$server}
  mkfifo "$work/$name"
  "$with" "$program" "$port" bash -c 'touch "$1.started"; read -r _ <"$1"' client "$work/$name" &
  children+=($!)
  eval "${name}_pid=$!"
}
# end_run <name>: gives the run's client its line and waits for the run to
# end. The pipe is opened for reading too, which never waits for a reader:
# the line waits in it for the client, and a run whose client never reads it
# (it ended first, or never started the client) fails the test instead of
# leaving it blocked for good.
end_run() {
  local name=$1 pid_var="${1}_pid" line
  exec {line}<>"$work/$name"
  echo done >&"$line"
  wait_until "run $name ends once its client has its line" not run_lives "${!pid_var}"
  if read -r -t 0 -u "$line"; then
    exec {line}>&-
    fail "run $name ended without its client reading its line"
  fi
  exec {line}>&-
  wait "${!pid_var}" || fail "run $name failed"
}
run_lives() { [ -n "$(started_at "$1")" ]; }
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
still_listening "the server stopped while the second run used it"
start_run third
wait_until "the third run's client starts" exists "$work/third.started"
end_run second
still_listening "the server stopped while the third run used it"
end_run third
timed_until "the last run stops the server" not listening
starts 1 || fail "three overlapping runs started $(wc -l <"$work/starts") servers"

# A run killed outright, the last one: the server goes within seconds.
start_run fourth
wait_until "the fourth run's client starts" exists "$work/fourth.started"
listening || fail "the fourth run's client started before its server listened"
kill -9 "$(run_pid fourth)"
timed_until "the server stops after its last run was killed" not listening

# A termination signal to a run ends its client; the other run keeps the
# server, which stops when that one is killed too.
start_run fifth
start_run sixth
wait_until "the fifth run's client starts" exists "$work/fifth.started"
wait_until "the sixth run's client starts" exists "$work/sixth.started"
kill -TERM "$(run_pid fifth)"
wait "$(run_pid fifth)" 2>/dev/null && fail "the fifth run's client did not get the signal"
still_listening "the server stopped while the sixth run used it"
kill -9 "$(run_pid sixth)"
timed_until "the server stops after the last run was killed" not listening

# A keeper killed outright takes its server with it: no later run joins a
# server that nothing stops. The run's client is left to end by itself.
start_run eighth
wait_until "the eighth run's client starts" exists "$work/eighth.started"
keeper=$(keeper_pid) || fail "the keeper's record names no keeper that runs"
kill -9 "$keeper"
timed_until "the server stops when its keeper is killed outright" not listening
end_run eighth

# One keeper at a time: a run that finds a keeper whose server has ended
# waits for that keeper to go, and then its record names the new keeper.
rm -f "$work/starts"
start_run ninth
wait_until "the ninth run's client starts" exists "$work/ninth.started"
keeper=$(keeper_pid) || fail "the keeper's record names no keeper that runs"
kill -STOP "$keeper"
kill -9 "$(cat "$work/server.pid")"
wait_until "the server ends" not listening
start_run tenth
wait_until "the tenth run is known" runs_known 2
for _ in $(seq 20); do
  [ ! -e "$work/tenth.started" ] || fail "a second keeper started while the first one lived"
  sleep 0.05
done
kill -CONT "$keeper"
wait_until "the tenth run's client starts" exists "$work/tenth.started"
listening || fail "the tenth run's client started before its server listened"
starts 2 || fail "a run that found a keeper without its server did not start one server"
new_keeper=$(keeper_pid) || fail "the new keeper's record names no keeper that runs"
[ "$new_keeper" != "$keeper" ] || fail "the record names the keeper that went"
end_run ninth
end_run tenth
timed_until "the last run stops the server" not listening

# A run killed while it waits for its server leaves none behind, and the
# next run is not held up by it.
start_run eleventh "$slow_server"
wait_until "the slow server is started" exists "$work/slow-server.waiting"
kill -9 "$(run_pid eleventh)"
wait "$(run_pid eleventh)" 2>/dev/null || true
# The keeper may have stopped the slow server already, its run gone, and
# then nothing ever reads the gate: it is opened for reading too, which
# never waits for a reader, rather than for writing alone, which would.
echo go 1<>"$work/gate"
wait_until "the keeper of a run killed while it waited ends" not keeper_lives
listening && fail "a run killed while it waited for its server left the server listening"
[ ! -e "$work/eleventh.started" ] || fail "the client of a killed run started"
start_run twelfth
wait_until "the run after a killed one starts its client" exists "$work/twelfth.started"
end_run twelfth
timed_until "the last run stops the server" not listening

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
still_listening "a run stopped a server it did not start"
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
# A folder of the user's own that others may enter is not used either, nor
# one with a link where the runs' records go.
open_folder="$work/open"
mkdir -m 755 "$open_folder"
status=0
MARLPINE_RUN_STATE="$open_folder" "$with" "$server" "$port" touch "$work/client-ran" 2>/dev/null || status=$?
[ "$status" -ne 0 ] && [ ! -e "$work/client-ran" ] || fail "a state folder others may enter was used"
linked="$work/linked"
mkdir -m 700 "$linked"
ln -s "$work/target" "$linked/port-$port.runs"
status=0
MARLPINE_RUN_STATE="$linked" "$with" "$server" "$port" touch "$work/client-ran" 2>/dev/null || status=$?
[ "$status" -ne 0 ] && [ ! -e "$work/client-ran" ] || fail "a state folder with a link for the runs' records was used"
# The runtime folder holds the state only when it is the user's own and
# closed to others; else the state goes to /tmp, as a run as root that kept
# another user's runtime folder (su, sudo -E) finds it.
# name | mode | owner | used
runtime_cases=("private|700|self|yes" "open|755|self|no")
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  runtime_cases+=("another-users|700|nobody|no")
fi
for entry in "${runtime_cases[@]}"; do
  IFS='|' read -r name mode owner used <<<"$entry"
  runtime="$work/runtime-$name"
  mkdir -m "$mode" "$runtime"
  [ "$owner" = self ] || chown "$owner" "$runtime"
  rm -f "$work/client-ran"
  (unset MARLPINE_RUN_STATE && XDG_RUNTIME_DIR="$runtime" "$with" "$server" "$port" touch "$work/client-ran") ||
    fail "a run with the runtime folder $name failed"
  [ -e "$work/client-ran" ] || fail "a run with the runtime folder $name did not start its client"
  timed_until "the last run stops the server" not listening
  if [ "$used" = yes ]; then
    [ -d "$runtime/marlpine-run-$(id -u)" ] || fail "the user's own private runtime folder was not used"
  else
    [ -z "$(ls -A "$runtime")" ] || fail "the runtime folder $name was used"
    # What the run left in the folder of /tmp: this test's port alone.
    rm -rf "/tmp/marlpine-run-$(id -u)/port-$port".*
  fi
done
rm -f "$work/client-ran"

# Only the records the script makes are removed from it.
mkdir -p "$MARLPINE_RUN_STATE/port-$port.runs"
touch "$MARLPINE_RUN_STATE/port-$port.runs/notes" "$MARLPINE_RUN_STATE/port-$port.runs/99999999"
"$with" "$server" "$port" true || fail "a run with a stale record beside it failed"
[ -e "$MARLPINE_RUN_STATE/port-$port.runs/notes" ] || fail "a file the script did not make was removed"
timed_until "the last run stops the server" not listening
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  foreign="$work/foreign"
  mkdir -m 777 "$foreign"
  chown nobody "$foreign"
  status=0
  MARLPINE_RUN_STATE="$foreign" "$with" "$server" "$port" touch "$work/client-ran" 2>/dev/null || status=$?
  [ "$status" -ne 0 ] && [ ! -e "$work/client-ran" ] || fail "a state folder another user made was used"
fi
listening && fail "a refused run started a server"
echo "the longest stop: $(seconds "$longest_wait") s (scripts/with-localserver promises a second; the bound is $(seconds "$stop_bound") s)"
echo "passed"
