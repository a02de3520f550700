#!/bin/sh
# Runs the real program in a detached tmux pane against the standalone fake service (with its
# Gateway), lets it sit idle after sign-in and prints what the idle process costs: wake-ups of
# all its threads per second (context switches, from /proc/PID/task/*/status), CPU seconds, and
# its resident memory and thread count (/proc/PID/status).
# Usage: [GUILDS=N] idle_and_rss.sh KESTREL FAKE_SERVICE [SECONDS] [BOARD.json]
# GUILDS=N signs in to an account with N servers (default none).
set -eu
kestrel=$1
fake=$2
seconds=${3:-5}
board=${4:-}
work=$(mktemp -d)
socket="perf-idle-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  [ -n "${fake_pid:-}" ] && kill "$fake_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

guilds=$(seq 1 "${GUILDS:-0}" | awk '{ printf "%s{\"id\": \"%d\", \"name\": \"Server %d\"}", (NR > 1 ? "," : ""), 1000 + $1, $1 }')
cat > "$work/routes.json" <<JSON
{"routes": [
  {"method": "GET", "target": "/api/v10/users/@me",
   "replies": [{"status": 200, "json": {"id": "42", "username": "tester", "global_name": "Test User"}}]},
  {"method": "GET", "target": "/api/v10/users/@me/guilds", "replies": [{"status": 200, "json": [$guilds]}]},
  {"method": "GET", "target": "/api/v10/users/@me/channels", "replies": [{"status": 200, "json": []}]}]}
JSON
board_args=""
[ -n "$board" ] && board_args="--board $board"
# shellcheck disable=SC2086
"$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" \
  --gateway-host-file "$work/gateway" $board_args > "$work/fake.out" 2>&1 &
fake_pid=$!
i=0
while [ ! -s "$work/port" ] || [ ! -s "$work/gateway" ]; do
  i=$((i + 1)); [ $i -gt 100 ] && { echo "fake service did not start" >&2; cat "$work/fake.out" >&2; exit 1; }
  sleep 0.1
done
port=$(cat "$work/port")
gateway=$(cat "$work/gateway")

mkdir -p "$work/home"
tm new-session -d -s idle -x 120 -y 40 \
  "exec env -u XDG_CONFIG_HOME HOME=$work/home SSL_CERT_FILE=$work/ca.pem KESTREL_API_BASE=https://127.0.0.1:$port/api/v10 KESTREL_GATEWAY_HOST=$gateway DISCORD_TOKEN=tok $kestrel 2>$work/stderr"
i=0
while ! tm capture-pane -p -t idle | grep -qF "Test User"; do
  i=$((i + 1)); [ $i -gt 150 ] && { echo "never signed in" >&2; tm capture-pane -p -t idle >&2; cat "$work/stderr" >&2; exit 1; }
  sleep 0.1
done
pid=$(tm list-panes -t idle -F '#{pane_pid}')
sleep 2  # let the start-up settle

switches() { cat /proc/"$pid"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'; }
cpu_ticks() { awk '{ print $14 + $15 }' /proc/"$pid"/stat; }
s0=$(switches); c0=$(cpu_ticks)
sleep "$seconds"
s1=$(switches); c1=$(cpu_ticks)
hz=$(getconf CLK_TCK)
echo "idle ${seconds} s: $(( (s1 - s0) / seconds )) wake-ups/s over all threads," \
     "$(echo "$c0 $c1 $hz" | awk '{ printf "%.3f", ($2 - $1) / $3 }') CPU s"
grep -E '^(VmRSS|RssAnon|RssFile|Threads)' /proc/"$pid"/status | tr -s ' \t' ' ' | paste -sd ',' -
