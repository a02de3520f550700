#!/bin/sh
# Runs the demo program in a real terminal (a detached tmux pane): it must draw its box, read
# keys, end on "q" and leave the terminal's settings (stty -a) as they were.
# Usage: tmux_check.sh DEMO [--show]
set -eu
demo=$1
show=${2:-}
work=$(mktemp -d)
socket="kestrel-check-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tm kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

wait_for() {  # wait_for TEXT: until the pane shows it (5 s at most)
  i=0
  while ! tm capture-pane -p -t check | grep -qF -- "$1"; do
    i=$((i + 1))
    if [ $i -gt 50 ]; then
      echo "pane never showed: $1" >&2
      tm capture-pane -p -t check >&2
      exit 1
    fi
    sleep 0.1
  done
}

tm new-session -d -s check -x 80 -y 24 "sh"
tm set-option -t check remain-on-exit on >/dev/null
# The quotes split the markers, so the echoed command line itself never matches them.
tm send-keys -t check "stty -a > $work/before; $demo 2>$work/stderr; echo sta''tus=\$?; stty -a > $work/after; echo fin''ished" Enter
wait_for "kestrel demo"
tm send-keys -t check "x"
wait_for "key: x"
tm send-keys -t check C-a
wait_for "key: Ctrl+a"
tm send-keys -t check Up
wait_for "key: Up"
tm resize-window -t check -x 70 -y 20
wait_for "size 70x20"
styled=$(tm capture-pane -p -e -t check)
screen=$(tm capture-pane -p -t check)
tm resize-window -t check -x 80 -y 24
wait_for "size 80x24"
tm send-keys -t check "q"
wait_for "finished"
after_exit=$(tm capture-pane -p -t check)

fail=0
echo "$screen" | grep -qF "┌ kestrel demo ───" || { echo "no titled box" >&2; fail=1; }
echo "$styled" | grep -qF "38;2;88;101;242" || { echo "no accent colour on the border" >&2; fail=1; }
echo "$after_exit" | grep -qF "status=0" || { echo "demo did not end with status 0:" >&2; cat "$work/stderr" >&2; fail=1; }
echo "$after_exit" | grep -qF "kestrel demo" && { echo "the alternate screen was not left" >&2; fail=1; }
if ! diff "$work/before" "$work/after" >&2; then
  echo "terminal settings differ after the run" >&2
  fail=1
fi
if [ -n "$show" ]; then
  echo "--- pane while running ---"
  echo "$screen"
  echo "--- pane after exit ---"
  echo "$after_exit"
  echo "--- stty -a before = after ---"
  cat "$work/before"
fi
exit $fail
