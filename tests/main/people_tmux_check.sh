#!/bin/sh
# Runs the real program in a detached tmux pane against the fake service's board, as a new user
# would: opens a member's profile (its mutual servers and note), edits and saves the note, opens
# a direct message from it, joins a server by an invite link, creates a voice channel there and
# leaves the first server. Every request of these steps must reach the fake exactly once.
# Usage: people_tmux_check.sh KESTREL FAKE_SERVICE [--show]
set -eu
kestrel=$1
fake=$2
show=${3:-}
work=$(mktemp -d)
socket="kestrel-people-$$"
. "$(dirname "$0")/tmux_session.sh"
shown() { [ -n "$show" ] && tm capture-pane -p -t check || true; }
keys() { tm send-keys -t check "$@"; sleep 0.3; shown; }

write_signed_in_routes
cat > "$work/board.json" <<'JSON'
{"me": {"id": "42", "username": "tester"},
 "guilds": {"2": [{"id": "20", "type": 0, "name": "general", "guild_id": "2"}],
            "3": [{"id": "30", "type": 0, "name": "welcome", "guild_id": "3"}]},
 "channels": {"20": [{"author_id": "7", "author_name": "ann", "content": "hello from ann"},
                     {"author_id": "8", "author_name": "bob", "content": "hi ann"}]},
 "people": {"7": {"username": "ann", "bio": "tea and trains", "mutual_guilds": ["2"], "note": "met at the meetup",
                  "dm_id": "70"}},
 "servers": {"2": {"name": "two", "members": 12, "online": 3}, "3": {"name": "three", "members": 40, "online": 9}},
 "invites": {"abc": "3"},
 "new_channel_ids": ["5000"]}
JSON
"$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" --board "$work/board.json" \
  --gateway-host-file "$work/gateway" --requests-out "$work/requests" > "$work/fake.out" 2>&1 &
fake_pid=$!
wait_for_file "$work/port"

open_general "$kestrel"; wait_for "hello from ann"
keys l; keys Enter; wait_for "met at the meetup"
wait_for "mutuals  1 servers"
keys n; keys -l " and likes tea"; keys Enter; wait_for "note saved"
keys d; wait_for "@ ann"
keys J; keys -l "https://discord.gg/abc"; keys Enter; wait_for "# welcome"
keys +; keys -l "lobby"; keys Tab; keys Enter; wait_for "lobby (voice)"
keys h; keys h; keys j; wait_for "2/12"
keys D; wait_for "leave two"
keys y; wait_for "left server"
keys C-c

fail=0
for request in "GET /api/v10/users/7/profile?with_mutual_guilds=true" "GET /api/v10/users/@me/notes/7" \
    'PUT /api/v10/users/@me/notes/7 {"note":"met at the meetup and likes tea"}' \
    'POST /api/v10/users/@me/channels {"recipients":["7"]}' "GET /api/v10/channels/70/messages?limit=50" \
    "POST /api/v10/invites/abc {}" "GET /api/v10/guilds/3/channels" \
    'POST /api/v10/guilds/3/channels {"name":"lobby","type":2}' "GET /api/v10/channels/5000/messages?limit=50" \
    "GET /api/v10/guilds/2?with_counts=true" "DELETE /api/v10/users/@me/guilds/2"; do
  method=${request%% *}
  rest=${request#* }
  target=${rest%% *}
  body=""
  [ "$rest" != "$target" ] && body=${rest#* }
  body_json=$(printf '%s' "$body" | sed 's/\\/\\\\/g; s/"/\\"/g')
  count=$(grep -cF "\"method\":\"$method\",\"target\":\"$target\",\"headers\"" "$work/requests" || true)
  [ "$count" -eq 1 ] || { echo "seen $count times: $method $target" >&2; fail=1; }
  grep -F "\"method\":\"$method\",\"target\":\"$target\"," "$work/requests" | grep -qF "\"body\":\"$body_json\"" ||
    { echo "not with the body $body: $method $target" >&2; fail=1; }
done
[ -s "$work/stderr" ] && { echo "standard error is not empty" >&2; cat "$work/stderr" >&2; fail=1; }
[ $fail -eq 0 ] || cat "$work/requests" >&2
exit $fail
