#!/bin/sh
# The tmux case runner on cases written for it: a step that cannot see what it checks fails the
# case, and however the runner ends (its reader gone, a signal, a kill nothing can trap) it leaves
# no process and no folder behind: not its fake service, its tmux server, the program in it or
# its watcher.
# Usage: tmux_runner_test.sh KESTREL FAKE_SERVICE
set -eu
kestrel=$1
fake=$2
runner=$(cd "$(dirname "$0")" && pwd)/tmux_case.sh
base=$(mktemp -d)
# The runner's own temporary folder, which its work folder goes into; every process it starts
# has this path in its command line or its environment.
tmp=$base/tmp
mkdir "$tmp" "$base/cases"
failed=0

# leftovers: the processes and files of the runner still there, one a line.
leftovers() {
  for proc in /proc/[0-9]*; do
    if grep -qsF -- "$tmp" "$proc/cmdline" "$proc/environ"; then
      echo "process ${proc#/proc/}: $(tr '\0' ' ' < "$proc/cmdline" 2>/dev/null)"
    fi
  done
  find "$tmp" -mindepth 1 -maxdepth 1
}
# no_leftovers WHAT: within 20 s nothing of the runner's is left; else says what was and ends it.
no_leftovers() {
  i=0
  while [ -n "$(leftovers)" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
  left=$(leftovers)
  [ -z "$left" ] && return 0
  printf 'FAIL: %s: left behind:\n%s\n' "$1" "$left"
  failed=1
  printf '%s\n' "$left" | sed -n 's/^process \([0-9]*\):.*/\1/p' | while read -r pid; do kill -KILL "$pid" 2>/dev/null || true; done
  TMUX_TMPDIR=$tmp tmux -S "$(find "$tmp" -name tmux -type s | head -n 1)" kill-server 2>/dev/null || true
  rm -rf "${tmp:?}"/*
}
trap 'no_leftovers "the test itself" > /dev/null; rm -rf "$base"' EXIT

# write_case NAME: the case NAME's steps from standard input, after the program's start.
write_case() {
  mkdir -p "$base/cases/$1"
  { printf '%s\n' "fake --routes \$shared/no_servers_routes.json" start "wait 'Test User'"; cat; } > "$base/cases/$1/steps"
}
run() { TMPDIR=$tmp sh "$runner" "$base/cases/$1" "$kestrel" "$fake" "$@"; }

# blind NAME EXPECTED: the case fails, saying EXPECTED, and leaves nothing behind.
blind() {
  if out=$(run "$1" 2>&1); then
    printf 'FAIL: %s: the case passes:\n%s\n' "$1" "$out"; failed=1
  elif ! printf '%s\n' "$out" | grep -qF -- "$2"; then
    printf 'FAIL: %s: no "%s" in:\n%s\n' "$1" "$2" "$out"; failed=1
  fi
  no_leftovers "$1"
}

write_case sees <<'STEPS'
lacks 'nothing like this'
shows 'Test User'
quit
STEPS
if ! out=$(run sees 2>&1); then printf 'FAIL: a case that sees what it checks fails:\n%s\n' "$out"; failed=1; fi
no_leftovers "a case that passes"

write_case loaded_untitled <<'STEPS'
loaded ''
quit
STEPS
blind loaded_untitled "loaded was given an empty text"
write_case lacks_unread <<'STEPS'
pane elsewhere
lacks 'Test User'
STEPS
blind lacks_unread "the pane elsewhere cannot be read"
write_case gone_unread <<'STEPS'
pane elsewhere
gone 'Test User'
STEPS
blind gone_unread "the pane elsewhere cannot be read"
write_case shows_nothing <<'STEPS'
shows
quit
STEPS
blind shows_nothing "shows needs a text to look for"
write_case wait_empty <<'STEPS'
wait ''
quit
STEPS
blind wait_empty "wait was given an empty text"

# A case that runs until it is stopped, once the program is up; the first step after the program
# is up waits for the reader to be gone, when the reader is the test's.
write_case held <<'STEPS'
sh 'while [ -n "${reader_gone:-}" ] && [ ! -e "$reader_gone" ]; do sleep 0.05; done'
pause 120
quit
STEPS

# The reader of the runner's output goes after its first line, and closes the pipe.
reader_gone=$base/reader_gone
export reader_gone
run held 2>&1 | sh -c 'head -n 1 > /dev/null; exec 0<&-; : > "$1"' reader "$reader_gone"
no_leftovers "the reader gone"
unset reader_gone

# The runner, in the held pause, is stopped by each signal (started with no signal ignored, as
# ctest starts it): it ends at once, and nothing of it stays.
for signal in TERM HUP INT KILL; do
  : > "$base/out"  # not the round before's, which the wait below would take for this one's
  TMPDIR=$tmp env --default-signal sh "$runner" "$base/cases/held" "$kestrel" "$fake" > "$base/out" 2>&1 &
  pid=$!
  i=0
  while ! grep -qs 'sh ' "$base/out" && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
  kill -"$signal" "$pid"
  i=0
  while kill -0 "$pid" 2>/dev/null && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: stopped by $signal: still running 30 s later"; failed=1
    kill -KILL "$pid"
  fi
  wait "$pid" || true
  no_leftovers "stopped by $signal"
done
exit $failed
