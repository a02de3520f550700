#!/bin/sh
# Runs the real program in a detached tmux pane against the fake service's board, as a new user
# would, and floods the shown channel from the fake's Gateway: RATE MESSAGE_CREATE events a
# second for SECONDS seconds (10000 and 10 unless given). Words are typed into the composer one
# a second meanwhile. The check holds when, after the flood, the pane shows the flood's last
# message and every typed word within 60 s, and standard error stays empty. How long the screen
# took to catch up and RssAnon before and after are printed, not asserted: both depend on the
# machine's load.
# Usage: flood_tmux_check.sh KESTREL FAKE_SERVICE [RATE [SECONDS [--show]]]
set -eu
kestrel=$1
fake=$2
rate=${3:-10000}
seconds=${4:-10}
show=${5:-}
total=$((rate * seconds))
work=$(mktemp -d)
socket="kestrel-flood-$$"
. "$(dirname "$0")/tmux_session.sh"
shown() { [ -n "$show" ] && tm capture-pane -p -t check || true; }
keys() { tm send-keys -t check "$@"; sleep 0.3; shown; }

# until_seen TEXT FILE|pane LIMIT: until the fake's output or the pane holds TEXT (LIMIT seconds
# at most); prints the tenths of a second it took.
until_seen() {
  i=0
  while :; do
    if [ "$2" = pane ]; then tm capture-pane -p -t check | grep -qF -- "$1" && break
    else grep -qF -- "$1" "$2" && break; fi
    i=$((i + 1))
    if [ $i -gt $(($3 * 10)) ]; then
      echo "never seen within $3 s: $1" >&2
      tm capture-pane -p -t check >&2
      echo "--- fake service ---" >&2; tail -5 "$work/fake.out" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo $i
}
rss_anon_kb() { awk '/^RssAnon:/ {print $2}' "/proc/$1/status"; }

write_signed_in_routes
write_general_board
"$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" --board "$work/board.json" \
  --gateway-host-file "$work/gateway" --gateway-flood "$rate $seconds 20" > "$work/fake.out" 2>&1 &
fake_pid=$!
wait_for_file "$work/port"

open_general "$kestrel"; wait_for "hello from ann"
keys i
pid=$(tm display-message -p -t check '#{pane_pid}')
before=$(rss_anon_kb "$pid")

kill -USR1 "$fake_pid"
typed=""
for word in one two three four five six seven eight; do
  tm send-keys -t check -l "$word "
  typed="$typed$word "
  sleep 1
done
until_seen "flood: sent $total" "$work/fake.out" $((seconds + 60)) >/dev/null
behind=$(until_seen "flood message $total of $total" pane 60)
until_seen "${typed% }" pane 10 >/dev/null
sleep 2
after=$(rss_anon_kb "$pid")
echo "flood of $total events: the screen showed the last $((behind / 10)).$((behind % 10)) s after the fake sent it;" \
  "RssAnon $before kB before, $after kB after ($(((after - before) / 1024)) MB more)"
shown
keys C-c

if [ -s "$work/stderr" ]; then
  echo "standard error is not empty" >&2
  cat "$work/stderr" >&2
  exit 1
fi
