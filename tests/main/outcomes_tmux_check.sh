#!/bin/sh
# Runs the real program in a detached tmux pane against the fake service, as a new user would,
# where a failure once looked like success: a purge while the message search answers 202 (twice,
# then for good), a join whose reply names the server by id alone (with and without its
# GUILD_CREATE), and a Gateway closed with 4004 whose "offline" mark must outlast later notices.
# Usage: outcomes_tmux_check.sh KESTREL FAKE_SERVICE CASE   (CASE: purge, unready, join, silent)
set -eu
kestrel=$1
fake=$2
case=$3
work=$(mktemp -d)
socket="kestrel-outcomes-$$"
. "$(dirname "$0")/tmux_session.sh"
keys() { tm send-keys -t check "$@"; sleep 0.3; }

write_signed_in_routes
reply=guild_id
[ "$case" = silent ] && reply=guild_id_only
cat > "$work/board.json" <<JSON
{"me": {"id": "42", "username": "tester"},
 "guilds": {"2": [{"id": "20", "type": 0, "name": "general", "guild_id": "2"}],
            "3": [{"id": "30", "type": 0, "name": "welcome", "guild_id": "3"}]},
 "channels": {"20": [{"author_id": "42", "author_name": "tester", "content": "mine one"},
                     {"author_id": "7", "author_name": "ann", "content": "hello from ann"},
                     {"author_id": "42", "author_name": "tester", "content": "mine two"}]},
 "servers": {"2": {"name": "two"}, "3": {"name": "three"}},
 "invites": {"abc": "3"}, "invite_reply": "$reply"}
JSON
set -- --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" --board "$work/board.json" \
  --gateway-host-file "$work/gateway" --requests-out "$work/requests"
case $case in
  purge) set -- "$@" --search-unready 2 ;;
  unready) set -- "$@" --search-unready always ;;
  silent) set -- "$@" --gateway-close "4004 Authentication failed." ;;
esac
"$fake" "$@" > "$work/fake.out" 2>&1 &
fake_pid=$!
wait_for_file "$work/port"

start_signed_in "$kestrel"
wait_for "Test User"
wait_for "two"  # the server list comes after the user: a key before it moves nothing
searches() { grep -c '"target":"/api/v10/channels/20/messages/search?author_id=42&offset=0"' "$work/requests" || true; }
fail=0
case $case in
  purge | unready)
    keys j; wait_for "# general"
    keys Enter; keys Enter; wait_for "mine two"
    keys i; keys -l "/"; keys Enter; wait_for "clear messages?"
    keys y
    if [ "$case" = purge ]; then
      wait_for "done — deleted 2 messages"
      [ "$(searches)" -eq 3 ] || { echo "the first page was asked $(searches) times, not 3" >&2; fail=1; }
    else
      i=0; while [ "$(searches)" -lt 6 ] && [ $i -lt 100 ]; do i=$((i + 1)); sleep 0.1; done
      wait_for "failed: search: the service's search index is not ready"
      [ "$(searches)" -eq 6 ] || { echo "the first page was asked $(searches) times, not 6" >&2; fail=1; }
    fi
    ;;
  join | silent)
    if [ "$case" = silent ]; then wait_for "offline Test User"; fi
    keys J; keys -l "https://discord.gg/abc"; keys Enter
    # With GUILD_CREATE at once, "joined server" may give way to the new server's "channels
    # loaded" before the pane is looked at: the server's row below is what shows the join.
    [ "$case" = silent ] && wait_for "joined server"
    tm capture-pane -p -t check | grep -qF "invite response missing guild" && { echo "the join was shown as failed" >&2; fail=1; }
    # Listed from GUILD_CREATE at once, or from the guild request once 5 s have passed without it.
    i=0; while ! tm capture-pane -p -t check | grep -qF "│   three"; do
      i=$((i + 1)); [ $i -gt 100 ] && { echo "the joined server was never listed" >&2; tm capture-pane -p -t check >&2; exit 1; }
      sleep 0.1
    done
    if [ "$case" = silent ]; then
      grep -qF '"target":"/api/v10/guilds/3?with_counts=true"' "$work/requests" || { echo "no guild request" >&2; fail=1; }
      tm capture-pane -p -t check | tail -1 | grep -qF "offline Test User" || { echo "offline lost to a later notice" >&2; fail=1; }
    fi
    ;;
esac
keys C-c
[ -s "$work/stderr" ] && { echo "standard error is not empty" >&2; cat "$work/stderr" >&2; fail=1; }
exit $fail
