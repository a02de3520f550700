#!/bin/sh
# Runs the real program in a detached tmux pane against the fake service, as a new user would,
# where what was sent or received once vanished: a reload answered late while a message is sent
# (posted and echoed at once), four live messages during a slow first load, a timed
# auto-delete answered 500 twice, then 204 (about a minute and a half: the shortest delay is one
# minute, then the retries wait 10 and 30 s), two messages sent 0.3 s apart whose first is
# answered 429 (they must land in the order typed), and an edit of a message that another
# client deletes meanwhile (the refusal and the typed text must stay on screen).
# Usage: sends_tmux_check.sh KESTREL FAKE_SERVICE CASE
#   (CASE: reload, slow_load, auto_delete, order, edit_gone)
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
  order) set -- "$@" --rate-limited-posts 1 ;;
  edit_gone) set -- "$@" --others-delete 20 ;;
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
  order)
    wait_for "hello from ann"; wait_loaded
    keys i
    tm send-keys -t check -l "first words"; tm send-keys -t check Enter
    sleep 0.3
    tm send-keys -t check -l "second words"; tm send-keys -t check Enter
    keys Escape
    wait_for "second words"
    wait_long "sending" 10 gone
    posted=$(grep '"method":"POST"' "$work/requests" | sed -n 's/.*content[^a-z]*\([a-z]* words\).*/\1/p' | tr '\n' ',')
    [ "$posted" = "first words,first words,second words," ] || fail "posted in this order: $posted"
    # What the service keeps, in its order, as a reload shows it.
    keys : ; keys -l r; keys Enter
    wait_loaded
    first=$(screen | grep -nF "first words" | cut -d: -f1)
    second=$(screen | grep -nF "second words" | cut -d: -f1)
    [ -n "$first" ] && [ -n "$second" ] && [ "$first" -lt "$second" ] || fail "the service holds them out of order"
    ;;
  edit_gone)
    wait_for "hello from ann"; wait_loaded
    keys i; keys -l "words to edit"; keys Enter; keys Escape
    wait_for "words to edit"
    wait_long "sending" 10 gone
    keys j; keys e
    wait_for " edit message "
    keys -l " and more"
    kill -USR2 "$fake_pid"
    i=0; until grep -q "others-delete: [0-9]" "$work/fake.out"; do
      i=$((i + 1)); [ $i -gt 100 ] && fail "the fake did not delete the message"; sleep 0.1
    done
    keys Enter
    wait_for "edit: Unknown Message (10008)"
    screen | grep -qF " edit message " || fail "the edit popup closed on the refusal"
    screen | grep -qF "words to edit and more" || fail "the typed text is gone"
    keys Escape
    wait_for " edit message " gone
    ;;
esac
keys C-c
