#!/bin/sh
# Runs the real program in a detached tmux pane against the fake service's board and pastes as a
# new user would, with tmux's bracketed paste (`paste-buffer -p`, which wraps the text in the
# paste marks only when the program asked for them, and sends each line break as CR):
#   - in normal mode ":q" and a line break: nothing happens, the program does not quit;
#   - in the composer two lines with CJK and emoji: both stay in the composer, nothing is sent;
#     Enter then sends them as one message, whose two lines the channel shows.
# Usage: paste_tmux_check.sh KESTREL FAKE_SERVICE [--show]
set -eu
kestrel=$1
fake=$2
show=${3:-}
work=$(mktemp -d)
socket="kestrel-paste-$$"
. "$(dirname "$0")/tmux_session.sh"
shown() { [ -n "$show" ] && tm capture-pane -p -t check || true; }
keys() { tm send-keys -t check "$@"; shown; }
paste() {
  tm set-buffer -b pasted -- "$1"
  tm paste-buffer -p -d -b pasted -t check
}
fail=0
failed() { echo "$1" >&2; fail=1; }
posts() { grep -cF '"method":"POST","target":"/api/v10/channels/20/messages"' "$work/requests" || true; }

write_signed_in_routes
write_general_board
"$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" --board "$work/board.json" \
  --gateway-host-file "$work/gateway" --requests-out "$work/requests" > "$work/fake.out" 2>&1 &
fake_pid=$!
wait_for_file "$work/port"
wait_for_file "$work/gateway"

start_signed_in "$kestrel"
wait_for "Test User"
wait_for "two"  # the server list comes after the user: a key before it moves nothing
keys j; wait_for "# general"
keys Enter; keys Enter; wait_for "hello from ann"

# Outside a text field the paste's ":q" and line break are no keys: the program stays, and the
# next key still works.
paste ":q
"
keys i; wait_for "INSERT"

paste "first line 東京
second line 🎉 end"
wait_for "first line 東京↵second line 🎉 end"
composed=$(tm capture-pane -p -t check)
[ "$(posts)" -eq 0 ] && [ ! -s "$work/stderr" ] || failed "the paste was sent before Enter"
keys Enter
wait_for "↵second line" gone
wait_for "second line 🎉 end"  # the message, in the channel now
i=0
while [ "$(posts)" -lt 1 ] && [ $i -lt 100 ]; do i=$((i + 1)); sleep 0.1; done
[ "$(posts)" -eq 1 ] || failed "not one message posted: $(posts)"
# The line break, escaped in the body and again in the log: one message with both lines.
grep -F '"method":"POST","target":"/api/v10/channels/20/messages"' "$work/requests" |
  grep -F 'first line ' | grep -qF '\\nsecond line ' ||
  { failed "the message is not the two lines"; cat "$work/requests" >&2; }
sent=$(tm capture-pane -p -t check)
echo "$sent" | grep -qF "first line 東京" || failed "the channel does not show the first line"
keys Escape
keys C-c
[ -s "$work/stderr" ] && { failed "standard error is not empty"; cat "$work/stderr" >&2; }

if [ -n "$show" ]; then
  echo "--- the composer after the paste ---"; echo "$composed"
  echo "--- after Enter ---"; echo "$sent"
fi
exit $fail
