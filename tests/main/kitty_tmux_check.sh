#!/bin/sh
# Runs the real program in a tmux pane beside another pane, as a new user would, with a client
# attached whose terminal is recorded (script(1)) as it would reach kitty; opens a channel with
# two pictures (320 × 200 and 64 × 40) and turns Kitty graphics on in the options. Every
# picture the terminal is told to show must land on the cells where the same picture in half
# blocks lies, inside the program's pane, on its first draw and after two resizes. Then the
# finder opens over the pictures and closes: the close places the pictures again without
# sending their data (some 220 KB for the larger one); what it writes, mostly the cells the
# finder covered, stays under 4 KB.
# Usage: kitty_tmux_check.sh KESTREL FAKE_SERVICE GRAPHICS_LANDING
set -eu
kestrel=$1
fake=$2
landing=$3
work=$(mktemp -d)
socket="kestrel-kitty-$$"
. "$(dirname "$0")/tmux_session.sh"
export LC_ALL=C.UTF-8
keys() { tm send-keys -t check "$@"; sleep 0.3; }

write_signed_in_routes
cat > "$work/board.json" <<'JSON'
{"me": {"id": "42", "username": "tester"},
 "guilds": {"2": [{"id": "20", "type": 0, "name": "general", "guild_id": "2"}]},
 "channels": {"20": [{"author_id": "7", "author_name": "ann", "content": "a photo",
                      "attachments": [{"filename": "photo.png", "width": 320, "height": 200}]},
                     {"author_id": "8", "author_name": "bo", "content": "a small one",
                      "attachments": [{"filename": "small.png", "width": 64, "height": 40}]}]}}
JSON
"$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" --board "$work/board.json" \
  --gateway-host-file "$work/gateway" > "$work/fake.out" 2>&1 &
fake_pid=$!
wait_for_file "$work/port"

start_signed_in "$kestrel"
tm split-window -h -l 30 -t check "sleep 100000"
tm select-pane -t check:0.0
# A client on a terminal of its own, whose every byte from tmux is kept: what kitty would read.
TERM=xterm-kitty script -q -f -c "stty cols 130 rows 36; TMUX= tmux -L $socket attach -t check" "$work/outer" \
  < /dev/null > /dev/null 2>&1 &
i=0
until tm list-clients 2>/dev/null | grep -q .; do
  i=$((i + 1)); [ $i -gt 100 ] && { echo "no client attached" >&2; exit 1; }
  sleep 0.1
done
pane_name=check:0.0
tm pipe-pane -O -t check:0.0 "cat >> $work/program"
wait_for "Test User"
wait_for "two"
keys j; wait_for "# general"
keys Enter; keys Enter; wait_for "a small one"
wait_for "loading image" gone

# corners: the top-left cells of the half-block pictures in the program's pane, one "COLUMN ROW"
# (0-based, in the client's terminal) a line.
corners() {
  left=$(tm display -p -t check:0.0 '#{pane_left}')
  top=$(tm display -p -t check:0.0 '#{pane_top}')
  row=$top
  above=no
  tm capture-pane -p -t check:0.0 | while IFS= read -r line; do
    before=${line%%▀*}  # an opaque picture's cells are all upper half blocks
    if [ "$before" != "$line" ]; then
      # characters, not bytes: the pane's borders are several bytes each
      [ $above = no ] && echo "$((left + $(printf '%s' "$before" | wc -m))) $row"
      above=yes
    else
      above=no
    fi
    row=$((row + 1))
  done
}
# placed_since OFFSET: "COLUMN ROW KEYS" of every picture shown after byte OFFSET of the recording.
placed_since() {
  "$landing" "$work/outer" | awk -v from="$1" '$1 >= from { print $2, $3, $4 }'
}
# check_landing OFFSET EXPECTED PHASE: every picture shown since OFFSET lands on one of the
# EXPECTED corners, and each corner gets one.
fail=0
check_landing() {
  placed=$(placed_since "$1")
  if [ -z "$placed" ]; then
    echo "$3: no picture was shown" >&2; fail=1; return
  fi
  echo "$placed" | while read -r x y keys; do
    if ! echo "$2" | grep -qx "$x $y"; then
      echo "$3: a picture landed at column $x row $y ($keys); its place is one of: $(echo "$2" | tr '\n' ',')" >&2
      exit 1
    fi
  done || fail=1
  for corner in $(echo "$2" | tr ' ' ':'); do
    echo "$placed" | awk '{ print $1 ":" $2 }' | grep -qx "$corner" ||
      { echo "$3: nothing shown at $corner (column:row)" >&2; fail=1; }
  done
}
mark() { wc -c < "$work/outer"; }
# The image mode row cycles Auto, Halfblock, Kitty: from the default (Halfblock) one step is
# Kitty, from Kitty one step is Auto, which draws half blocks again, and two more are Kitty.
mode_steps() { keys C-o; keys j; i=0; while [ $i -lt "$1" ]; do keys Enter; i=$((i + 1)); done; keys Escape; sleep 1; }

expected=$(corners)
[ "$(echo "$expected" | wc -l)" -eq 2 ] || { echo "expected two half-block pictures:" >&2; tm capture-pane -p -t check:0.0 >&2; exit 1; }
at=$(mark); mode_steps 1
check_landing "$at" "$expected" "first draw"

for width in 100 94; do
  at=$(mark)
  tm resize-pane -t check:0.0 -x $width
  sleep 1.5
  mode_steps 1               # to half blocks, to see where the pictures belong now
  expected=$(corners)
  mode_steps 2               # and back to Kitty graphics: placed again at the same size
  check_landing "$at" "$expected" "resized to $width columns"
done

# The finder over both pictures, then Esc: the bytes the program writes for the close.
keys /; sleep 1
before=$(wc -c < "$work/program")
keys Escape; sleep 1.5
closed=$(( $(wc -c < "$work/program") - before ))
echo "closing the finder over two Kitty pictures wrote $closed bytes"
tail -c "$closed" "$work/program" > "$work/close"
if grep -aq 'a=[tT],' "$work/close"; then echo "closing the finder sent picture data again" >&2; fail=1; fi
[ "$(grep -ac 'a=p,' "$work/close")" -ge 1 ] || { echo "closing the finder placed no picture" >&2; fail=1; }
[ "$closed" -lt 4096 ] || { echo "closing the finder wrote $closed bytes, 4096 at most" >&2; fail=1; }
keys C-c
exit $fail
