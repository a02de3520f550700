#!/bin/sh
# Runs the real program in a detached tmux pane against the fake service's board and pastes as a
# new user would, with tmux's bracketed paste (`paste-buffer -p`, which wraps the text in the
# paste marks only when the program asked for them, and sends each line break as CR):
#   - in normal mode ":q" and a line break: nothing happens, the program does not quit;
#   - in the composer two lines with CJK and emoji: both stay in the composer, nothing is sent;
#     Enter then sends them as one message, whose two lines the channel shows.
# And pastes whose bytes pause, as over a slow link or through a loaded remote tmux, written
# into the pane byte by byte with `send-keys -H` (the marks included) and a pause between:
#   - in normal mode a paste that pauses 1.5 s and then holds ":q", CR and LF (Ctrl-j's byte):
#     the program runs on and the jobs panel stays shut;
#   - in the composer three lines that pause 1.5 s after the second (before its line break, which
#     typed would be Enter): nothing is sent during the pause or after the end mark; Enter then
#     sends one message of the three lines.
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
# bytes HEX...: these bytes into the pane as they are, as a terminal writes them.
bytes() { tm send-keys -t check -H "$@"; }
ascii() { bytes $(printf %s "$1" | od -An -tx1); }
paste_start() { bytes 1b 5b 32 30 30 7e; }
paste_end() { bytes 1b 5b 32 30 31 7e; }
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
# Nor after a pause: ":q" and Enter, then LF, which typed would be Ctrl-j and open the jobs.
paste_start; ascii "notes"
sleep 1.5
ascii ":q"; bytes 0d; ascii "more"; bytes 0a; ascii "end"; paste_end
sleep 0.5
[ "$(tm display-message -p -t check '#{pane_dead}')" = 0 ] || failed "a paused paste quit the program"
tm capture-pane -p -t check | grep -qF "background jobs" && failed "a paused paste opened the jobs panel"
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

# Three lines that pause after the second: the composer shows what came, and nothing goes
# before Enter, neither in the pause nor after the end mark.
paste_start; ascii "one of three"; bytes 0d; ascii "two of three"
wait_for "one of three↵two of three"
sleep 1.5
[ "$(posts)" -eq 1 ] || failed "the paused paste was sent in its pause"
bytes 0d; ascii "three of three"; paste_end
wait_for "one of three↵two of three↵three of three"
sleep 0.5
paused=$(tm capture-pane -p -t check)
[ "$(posts)" -eq 1 ] || failed "the paused paste was sent before Enter"
keys Enter
i=0
while [ "$(posts)" -lt 2 ] && [ $i -lt 100 ]; do i=$((i + 1)); sleep 0.1; done
[ "$(posts)" -eq 2 ] || failed "not one message for the paused paste: $(($(posts) - 1))"
grep -F '"method":"POST","target":"/api/v10/channels/20/messages"' "$work/requests" |
  grep -qF 'one of three\\ntwo of three\\nthree of three' ||
  { failed "the paused paste is not one message of its three lines"; cat "$work/requests" >&2; }
keys Escape
keys C-c
[ -s "$work/stderr" ] && { failed "standard error is not empty"; cat "$work/stderr" >&2; }

if [ -n "$show" ]; then
  echo "--- the composer after the paste ---"; echo "$composed"
  echo "--- after Enter ---"; echo "$sent"
  echo "--- the paused paste before Enter ---"; echo "$paused"
fi
exit $fail
