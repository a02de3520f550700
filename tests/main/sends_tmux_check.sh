#!/bin/sh
# Runs the real program in a detached tmux pane against the fake service, as a new user would,
# where what was sent or received once vanished: a reload answered late while a message is sent
# (posted and echoed at once), four live messages during a slow first load, and a timed
# auto-delete answered 500 twice, then 204 (about a minute and a half: the shortest delay is one
# minute, then the retries wait 10 and 30 s).
# Usage: sends_tmux_check.sh KESTREL FAKE_SERVICE CASE   (CASE: reload, slow_load, auto_delete)
set -eu
kestrel=$1
fake=$2
case=$3
work=$(mktemp -d)
socket="kestrel-sends-$$"
. "$(dirname "$0")/tmux_session.sh"
keys() { tm send-keys -t check "$@"; sleep 0.3; }

# wait_long TEXT SECONDS [gone]: wait_for, for longer than its ten seconds.
wait_long() {
  i=0
  while :; do
    if screen | grep -qF -- "$1"; then [ "${3:-}" != gone ] && return 0; else [ "${3:-}" = gone ] && return 0; fi
    i=$((i + 1)); [ $i -gt $(($2 * 10)) ] && fail "pane never ${3:+lost}${3:-showed} in $2 s: $1"
    sleep 0.1
  done
}
# The times TEXT shows on the screen.
count() { screen | grep -cF -- "$1" || true; }
pages() { grep -c '"target":"/api/v10/channels/20/messages?limit=50"' "$work/requests" || true; }

write_signed_in_routes
write_general_board
set -- --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" --board "$work/board.json" \
  --gateway-host-file "$work/gateway" --requests-out "$work/requests"
case $case in
  reload) set -- "$@" --page-delay-ms 3000 ;;
  slow_load) set -- "$@" --page-delay-ms 3000 --gateway-flood "4 1 20" ;;
  auto_delete) set -- "$@" --delete-failures 2 ;;
esac
"$fake" "$@" > "$work/fake.out" 2>&1 &
fake_pid=$!
wait_for_file "$work/port"

open_general "$kestrel"
case $case in
  reload)
    wait_for "hello from ann"; wait_loaded
    keys : ; keys -l r; keys Enter
    [ "$(pages)" -eq 2 ] || fail "no reload asked for"
    keys i; keys -l "my own words"; keys Enter; keys Escape
    wait_for "my own words"
    screen | grep -qE '[⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏] # general' || fail "the reload landed before the send was shown"
    wait_loaded
    [ "$(count "my own words")" -eq 1 ] || fail "the sent message is not shown once after the reload"
    [ "$(count "hello from ann")" -eq 1 ] || fail "the page's message is not shown once"
    ;;
  slow_load)
    kill -USR1 "$fake_pid"
    wait_for "flood message 4 of 4"
    screen | grep -qF "hello from ann" && fail "the first page came before the live messages"
    wait_for "hello from ann"; wait_loaded
    for n in 1 2 3 4; do
      [ "$(count "flood message $n of 4")" -eq 1 ] || fail "live message $n is not shown once after the page"
    done
    ;;
  auto_delete)
    wait_for "hello from ann"
    # Options: the auto-delete on, its delay from 10 min through 30 min to 1 min.
    keys C-o; wait_for "Opsec auto-delete"
    keys j; keys j; keys Space; keys j; keys Space; keys Space
    wait_for "1 min"; keys Escape
    keys i; keys -l "gone in a minute"; keys Enter; keys Escape
    wait_for "gone in a minute"
    wait_long "✗ auto-delete failed, retrying" 75
    [ "$(count "gone in a minute")" -eq 1 ] || fail "the message is not shown again after the 500"
    wait_long "message deleted" 50
    wait_for "gone in a minute" gone
    wait_for "✗ auto-delete failed" gone
    deletes=$(grep -c '"method":"DELETE"' "$work/requests" || true)
    [ "$deletes" -eq 3 ] || fail "$deletes deletes, not 3"
    ;;
esac
keys C-c
