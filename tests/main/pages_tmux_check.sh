#!/bin/sh
# Runs the real program in a detached tmux pane against the fake service, as a new user would,
# where a page that landed late undid what had happened while it was on its way: ":r" is
# answered 4 s late, and meanwhile another client edits one of the channel's messages and
# deletes another. Once the page has landed the edit and the delete still stand.
# Usage: pages_tmux_check.sh KESTREL FAKE_SERVICE
set -eu
kestrel=$1
fake=$2
work=$(mktemp -d)
socket="kestrel-pages-$$"
. "$(dirname "$0")/tmux_session.sh"
keys() { tm send-keys -t check "$@"; sleep 0.3; }
loading() { screen | grep -qE '[⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏] # general'; }
pages() { grep -c '"target":"/api/v10/channels/20/messages?limit=50"' "$work/requests" || true; }

write_signed_in_routes
# ann's three messages get the ids 1000, 1001 and 1002.
cat > "$work/board.json" <<'JSON'
{"me": {"id": "42", "username": "tester"},
 "guilds": {"2": [{"id": "20", "type": 0, "name": "general", "guild_id": "2"}]},
 "channels": {"20": [{"author_id": "7", "author_name": "ann", "content": "first from ann"},
                     {"author_id": "7", "author_name": "ann", "content": "second from ann"},
                     {"author_id": "7", "author_name": "ann", "content": "third from ann"}]}}
JSON
"$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" --board "$work/board.json" \
  --gateway-host-file "$work/gateway" --requests-out "$work/requests" --page-delay-ms 4000 \
  --other-client "20 1001 1002" > "$work/fake.out" 2>&1 &
fake_pid=$!
wait_for_file "$work/port"

open_general "$kestrel"
wait_loaded; wait_for "third from ann"

keys : ; keys -l r; keys Enter
[ "$(pages)" -eq 2 ] || fail "no reload asked for"
loading || fail "the reload landed at once"
kill -USR2 "$fake_pid"
wait_for "edited elsewhere"
wait_for "third from ann" gone
loading || fail "the reload landed before the other client's changes"
wait_loaded
sleep 1
screen | grep -qF "second from ann" && fail "the late page put the old text back"
screen | grep -qF "third from ann" && fail "the late page put the deleted message back"
screen | grep -qF "edited elsewhere" || fail "the edit is gone after the late page"
screen | grep -qF "first from ann" || fail "the page's untouched message is missing"
grep -qF "other client: edited 1001, deleted 1002" "$work/fake.out" || fail "the other client changed nothing"
keys C-c
