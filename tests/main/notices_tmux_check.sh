#!/bin/sh
# Runs the real program in a detached tmux pane against the fake service, as a new user would,
# where a failure must reach the person:
#   failures: nothing listens on the Gateway's port, and its notice outlasts the server list that
#             comes after it; a channel whose messages answer 500 says so in its pane, also after
#             moving to another channel and back and after :r; a send refused with 403 names the
#             service's reason.
#   accounts: the first run lands on the main screen without asking the service a second time
#             (no signing-in box); a later run adds three accounts in the picker and, on a 50x12
#             screen, selects and signs in with the fourth, which stays in view.
# Standard error stays empty.
# Usage: notices_tmux_check.sh KESTREL FAKE_SERVICE failures|accounts
set -eu
kestrel=$1
fake=$2
case=$3
work=$(mktemp -d)
socket="kestrel-notices-$$"
. "$(dirname "$0")/tmux_session.sh"
fail=0
failed() { echo "$1" >&2; fail=1; }
pane() { tm capture-pane -p -t check; }
keys() { tm send-keys -t check "$@"; sleep 0.2; }
typed() { tm send-keys -t check -l "$1"; sleep 0.2; }
requests_for() { grep -c "\"target\":\"$1\"" "$work/requests" || true; }

user() { echo "{\"status\": 200, \"json\": {\"id\": \"$1\", \"username\": \"$2\", \"global_name\": \"$3\"}}"; }
cat > "$work/routes.json" <<JSON
{"routes": [
  {"method": "GET", "target": "/api/v10/users/@me", "authorization": "tok", "replies": [$(user 42 tester "Test User")]},
  {"method": "GET", "target": "/api/v10/users/@me", "authorization": "two", "replies": [$(user 43 second "Second")]},
  {"method": "GET", "target": "/api/v10/users/@me", "authorization": "three", "replies": [$(user 44 third "Third")]},
  {"method": "GET", "target": "/api/v10/users/@me", "authorization": "four", "replies": [$(user 45 fourth "Fourth One")]},
  {"method": "GET", "target": "/api/v10/users/@me/guilds", "replies": [{"status": 200, "json": [{"id": "2", "name": "rail fans"}]}]},
  {"method": "GET", "target": "/api/v10/users/@me/channels", "replies": [{"status": 200, "json": []}]},
  {"method": "GET", "target": "/api/v10/guilds/2/channels", "replies": [{"status": 200, "json": [
     {"id": "20", "type": 0, "name": "broken", "guild_id": "2", "position": 0},
     {"id": "21", "type": 0, "name": "general", "guild_id": "2", "position": 1}]}]},
  {"method": "GET", "target": "/api/v10/channels/20/messages", "replies": [{"status": 500, "body": "upstream exploded"}]},
  {"method": "GET", "target": "/api/v10/channels/21/messages", "replies": [{"status": 200, "json": [
     {"id": "100", "channel_id": "21", "author": {"id": "7", "username": "ann"}, "content": "東京 next month 🎉",
      "timestamp": "2024-01-01T10:00:00+00:00", "type": 0}]}]},
  {"method": "POST", "target": "/api/v10/channels/21/messages",
   "replies": [{"status": 403, "json": {"message": "Missing Permissions", "code": 50013}}]}]}
JSON
"$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" \
  --requests-out "$work/requests" > "$work/fake.out" 2>&1 &
fake_pid=$!
wait_for_file "$work/port"
mkdir -p "$work/home"
# Nothing listens on port 1 of the loopback: the Gateway's connection is refused at once.
env_vars="env -u XDG_CONFIG_HOME -u DISCORD_TOKEN HOME=$work/home SSL_CERT_FILE=$work/ca.pem KESTREL_API_BASE=https://127.0.0.1:$(cat "$work/port")/api/v10 KESTREL_GATEWAY_HOST=127.0.0.1:1"

case $case in
  failures)
    tm new-session -d -s check -x 120 -y 35 "exec $env_vars DISCORD_TOKEN=tok $kestrel 2>$work/stderr"
    tm set-option -t check remain-on-exit on >/dev/null
    wait_for "rail fans"  # the server list came after the Gateway's failure
    pane | tail -1 | grep -qF "gateway: connection refused" || failed "the server list covered the Gateway's failure"
    pane | tail -1 | grep -qF "offline Test User" || failed "no offline mark"
    keys j; keys Enter; wait_for "# general"
    keys Enter
    wait_for "couldn't load messages — 500"
    wait_for ":r to try again"
    pane | tail -1 | grep -qF "messages: 500 Internal Server Error" || failed "the notice does not name the status"
    keys h; keys j; keys Enter
    wait_for "東京 next month"
    keys h; keys k; keys Enter
    wait_for "couldn't load messages — 500"
    asked=$(requests_for "/api/v10/channels/20/messages?limit=50")
    keys :; typed "r"; keys Enter
    i=0; while [ "$(requests_for "/api/v10/channels/20/messages?limit=50")" -le "$asked" ] && [ $i -lt 100 ]; do i=$((i + 1)); sleep 0.1; done
    [ "$(requests_for "/api/v10/channels/20/messages?limit=50")" -gt "$asked" ] || failed ":r did not ask for the failed channel again"
    wait_for "couldn't load messages — 500"
    keys h; keys j; keys Enter; wait_for "東京 next month"
    keys i; typed "hello 世界"; keys Enter
    wait_for "send: Missing Permissions (50013)"
    wait_for "✗ failed"
    keys Escape; sleep 0.3
    ;;
  accounts)
    tm new-session -d -s check -x 100 -y 32 "sh"
    tm set-option -t check remain-on-exit on >/dev/null
    run() { tm send-keys -t check "clear; $env_vars $kestrel 2>>$work/stderr; echo fin''ished$1" Enter; }
    add() {  # add TOKEN NAME: in the open add-account dialog
      wait_for "add account"
      typed "$1"; keys Enter
      wait_for "authenticated as @$2"
      keys Enter
    }
    run 1
    wait_for "create vault"
    typed "hunter22"; keys Tab; typed "hunter22"; keys Enter
    add tok tester
    wait_for "offline Test User"
    [ "$(requests_for /api/v10/users/@me)" -eq 1 ] || failed "the first run asked for its user again: a signing-in box"
    keys C-c
    wait_for "finished1"
    run 2
    wait_for "unlock vault"
    typed "hunter22"; keys Enter
    for account in "two second" "three third" "four fourth"; do
      wait_for "choose account"
      keys a
      # shellcheck disable=SC2086
      add $account
    done
    wait_for "@fourth"
    tm resize-window -t check -x 50 -y 12
    keys Down; keys Down; keys Down
    wait_for "@fourth"
    keys Enter
    tm resize-window -t check -x 100 -y 32
    wait_for "offline Fourth One"
    keys C-c
    wait_for "finished2"
    ;;
esac
[ "$case" = failures ] && keys C-c
[ -s "$work/stderr" ] && { failed "standard error is not empty"; cat "$work/stderr" >&2; }
exit $fail
