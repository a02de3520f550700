# What the kitty case does that no step does: a client on a terminal of its own, and where the
# pictures land on it. Sourced by tmux_case.sh; its helpers and steps are at hand.

# attach_outer: the program's pane beside another, and a client attached on a terminal of its own
# (130 × 36) whose every byte from tmux is kept in $work/outer: what kitty would read. What the
# program itself writes is kept in $work/program. The steps after it act on the program's pane.
attach_outer() {
  tm split-window -h -l 30 -t check "sleep 100000"
  tm select-pane -t check:0.0
  TERM=xterm-kitty script -q -f -c "stty cols 130 rows 36; TMUX= tmux -S $work/tmux attach -t check" "$work/outer" \
    < /dev/null > /dev/null 2>&1 &
  poll "$deadline" client_attached || die "no client attached"
  target=check:0.0
  tm pipe-pane -O -t "$target" "cat >> $work/program"
}
client_attached() { tm list-clients 2>/dev/null | grep -q .; }
no_client() { ! client_attached; }

# reattached: the client detached, and another attached from a terminal of its own of the same
# size, so no resize reaches the program (recorded in $work/outer after the first): the new
# terminal gets the pictures' data, and they land where they belong.
reattached() {
  wc -c < "$work/outer" > "$work/mark"
  tm detach-client -s check
  poll "$deadline" no_client || die "the client did not detach"
  TERM=xterm-kitty script -q -f -a -c "stty cols 130 rows 36; TMUX= tmux -S $work/tmux attach -t check" "$work/outer" \
    < /dev/null > /dev/null 2>&1 &
  poll "$deadline" client_attached || die "no client attached again"
  landed "attached again"
  tail -c +"$(($(cat "$work/mark") + 1))" "$work/outer" | grep -aq 'a=t,' ||
    complain "the terminal attached again never got the pictures' data" none
}

# expect_corners: the top-left cells of the half-block pictures now in the program's pane, one
# "COLUMN ROW" (0-based, in the client's terminal) a line, in $work/corners; and the recording's
# length, from where `landed` looks.
expect_corners() {
  corners > "$work/corners"
  [ "$(wc -l < "$work/corners")" -eq 2 ] || die "expected two half-block pictures"
  wc -c < "$work/outer" > "$work/mark"
}
corners() {
  left=$(tm display -p -t "$target" '#{pane_left}')
  row=$(tm display -p -t "$target" '#{pane_top}')
  above=no
  pane_text "$target" | while IFS= read -r text; do
    before=${text%%▀*}  # an opaque picture's cells are all upper half blocks
    if [ "$before" != "$text" ]; then
      # characters, not bytes: the pane's borders are several bytes each
      [ $above = no ] && echo "$((left + $(printf '%s' "$before" | LC_ALL=C.UTF-8 wc -m))) $row"
      above=yes
    else
      above=no
    fi
    row=$((row + 1))
  done
}

# image_mode N TEXT: the options' image mode row stepped N times, until it reads TEXT; then, until
# the pane has redrawn the pictures in it (half blocks, or none for Kitty graphics).
# The row cycles Auto, Halfblock, Kitty: from the default (Halfblock) one step is Kitty, from
# Kitty one step is Auto, which draws half blocks again, and two more are Kitty.
image_mode() {
  step_key C-o
  step_wait "Image mode"
  step_key j
  enters=0  # step_key has an i of its own
  while [ $enters -lt "$1" ]; do step_key Enter; enters=$((enters + 1)); done
  step_wait "$2"
  step_key Escape
  step_gone "Image mode"
  case $2 in
    Kitty*) step_gone ▀ ;;
    *) step_wait ▀ ;;
  esac
}

# landed PHASE: once every expected corner got a picture shown since the mark, none landed
# elsewhere.
landed() {
  if ! poll "$deadline" every_corner_placed; then
    complain "$1: nothing was shown at some of $(tr '\n' ',' < "$work/corners") (column row): $(placed | tr '\n' ',')"
    return 0
  fi
  placed | while read -r x y keys; do
    grep -qx "$x $y" "$work/corners" ||
      echo "$1: a picture landed at column $x row $y ($keys); its place is one of: $(tr '\n' ',' < "$work/corners")"
  done > "$work/astray"
  [ ! -s "$work/astray" ] || complain "$(cat "$work/astray")" none
}
# "COLUMN ROW KEYS" of every picture shown after the mark.
placed() { "$tool" "$work/outer" | awk -v from="$(cat "$work/mark")" '$1 >= from { print $2, $3, $4 }'; }
every_corner_placed() {
  placed | awk '{ print $1, $2 }' > "$work/placed"
  while read -r corner; do grep -qx "$corner" "$work/placed" || return 1; done < "$work/corners"
}

# resized WIDTH: the program's pane made WIDTH columns wide, redrawn; the pictures in half blocks
# show where they belong now, and back in Kitty graphics they are placed there again.
resized() {
  wc -c < "$work/outer" > "$work/mark"
  tm resize-pane -t "$target" -x "$1"
  poll "$deadline" drawn_to_the_edge || die "the program did not redraw its pane at $1 columns"
  image_mode 1 Auto
  corners > "$work/corners"
  image_mode 2 'Kitty graphics'
  landed "resized to $1 columns"
}
# The top line ends in the corner of the rightmost box: drawn at the pane's width (a wider pane's
# new column is blank, a narrower one's is cut from the old line until the program redraws).
drawn_to_the_edge() { tm capture-pane -p -N -t "$target" | head -n 1 | grep -q '┐$'; }

# finder_closed: the finder over both pictures, then Esc: what the program writes for the close
# places the pictures again without their data and stays under 4 KB.
finder_closed() {
  step_key /
  step_wait "find · servers and channels"
  before=$(wc -c < "$work/program")
  step_key Escape
  step_gone "find · servers and channels"
  poll "$deadline" placed_again "$before" || complain "closing the finder placed no picture" none
  sleep 1  # and nothing more comes
  closed=$(($(wc -c < "$work/program") - before))
  echo "     closing the finder over two Kitty pictures wrote $closed bytes"
  tail -c "$closed" "$work/program" > "$work/close"
  if grep -aq 'a=[tT],' "$work/close"; then complain "closing the finder sent picture data again" none; fi
  [ "$closed" -lt 4096 ] || complain "closing the finder wrote $closed bytes, 4096 at most" none
}
placed_again() { tail -c +"$(($1 + 1))" "$work/program" | grep -aq 'a=p,'; }
