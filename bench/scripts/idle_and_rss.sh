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
. "$(dirname "$0")/fake_session.sh"

write_routes "${GUILDS:-0}"
if [ -n "$board" ]; then start_fake --board "$board"; else start_fake; fi
start_client "Test User"
sleep 2  # let the start-up settle

switches() { cat /proc/"$pid"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'; }
cpu_ticks() { awk '{ print $14 + $15 }' /proc/"$pid"/stat; }
s0=$(switches); c0=$(cpu_ticks)
sleep "$seconds"
s1=$(switches); c1=$(cpu_ticks)
hz=$(getconf CLK_TCK)
echo "idle ${seconds} s: $(( (s1 - s0) / seconds )) wake-ups/s over all threads," \
     "$(echo "$c0 $c1 $hz" | awk '{ printf "%.3f", ($2 - $1) / $3 }') CPU s"
memory_line "idle"
