#!/bin/sh
# Runs the real program in a detached tmux pane against the fake service's board, as a new user
# would: leaves the server it shows, whose neighbour above was never opened, and sees that
# neighbour's channels; then writes in its channel and sends Esc : q Enter as one write, which
# leaves insert mode and quits without posting anything.
# Usage: leave_and_escape_tmux_check.sh KESTREL FAKE_SERVICE [--show]
set -eu
kestrel=$1
fake=$2
show=${3:-}
work=$(mktemp -d)
socket="kestrel-leave-$$"
. "$(dirname "$0")/tmux_session.sh"
shown() { [ -n "$show" ] && tm capture-pane -p -t check || true; }
keys() { tm send-keys -t check "$@"; sleep 0.3; shown; }
fail=0
failed() { echo "$1" >&2; fail=1; }

cat > "$work/routes.json" <<'JSON'
{"routes": [
  {"method": "GET", "target": "/api/v10/users/@me",
   "replies": [{"status": 200, "json": {"id": "42", "username": "tester", "global_name": "Test User"}}]},
  {"method": "GET", "target": "/api/v10/users/@me/guilds",
   "replies": [{"status": 200, "json": [{"id": "2", "name": "two"}, {"id": "3", "name": "three"}]}]},
  {"method": "GET", "target": "/api/v10/users/@me/channels", "replies": [{"status": 200, "json": []}]}]}
JSON
cat > "$work/board.json" <<'JSON'
{"me": {"id": "42", "username": "tester"},
 "guilds": {"2": [{"id": "20", "type": 0, "name": "general", "guild_id": "2"}],
            "3": [{"id": "30", "type": 0, "name": "welcome", "guild_id": "3"}]},
 "channels": {"30": [{"author_id": "7", "author_name": "ann", "content": "hello in welcome"}]},
 "servers": {"2": {"name": "two", "members": 12, "online": 3}, "3": {"name": "three", "members": 40, "online": 9}}}
JSON
"$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" --board "$work/board.json" \
  --gateway-host-file "$work/gateway" --requests-out "$work/requests" > "$work/fake.out" 2>&1 &
fake_pid=$!
wait_for_file "$work/port"
wait_for_file "$work/gateway"

mkdir -p "$work/home"
tm new-session -d -s check -x 120 -y 35 "sh"
tm set-option -t check remain-on-exit on >/dev/null
env_vars="env -u XDG_CONFIG_HOME HOME=$work/home SSL_CERT_FILE=$work/ca.pem KESTREL_API_BASE=https://127.0.0.1:$(cat "$work/port")/api/v10 KESTREL_GATEWAY_HOST=$(cat "$work/gateway") DISCORD_TOKEN=tok"
# The quotes split the markers, so the echoed command line itself never matches them.
tm send-keys -t check "$env_vars $kestrel 2>$work/stderr; echo sta''tus=\$?; echo fin''ished" Enter
wait_for "Test User"
wait_for "three"  # the server list comes after the user: a key before it moves nothing

# The servers sort as three, two: up from the direct messages wraps to two, below three.
keys k; wait_for "# general"
keys D; wait_for "leave two"
keys y; wait_for "# welcome"  # the notice "left server" gives way to "channels loaded" at once
left=$(tm capture-pane -p -t check)
grep -qF '"method":"GET","target":"/api/v10/guilds/3/channels"' "$work/requests" ||
  failed "the server that took the selection never asked for its channels"

keys Enter; keys Enter; wait_for "hello in welcome"
keys i; wait_for "INSERT"
tm send-keys -t check -l "draft"; sleep 0.3
tm send-keys -t check -H 1b 3a 71 0d  # Esc : q Enter, one write
wait_for "finished"
tm capture-pane -p -t check | grep -qF "status=0" || failed "the exit status is not 0"
grep -qF '"method":"POST","target":"/api/v10/channels/' "$work/requests" && failed "a message was posted"
[ -s "$work/stderr" ] && { failed "standard error is not empty"; cat "$work/stderr" >&2; }

if [ -n "$show" ]; then
  echo "--- after the leave ---"; echo "$left"
  echo "--- requests ---"; cat "$work/requests"
fi
exit $fail
