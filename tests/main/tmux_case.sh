#!/bin/sh
# Runs one tmux case: the real program in detached tmux panes against the standalone fake service,
# driven by the steps of the case's folder (tmux_cases/README.md tells the steps). Each step is
# logged with the time it took; a check that fails names its line and step and shows the pane,
# and the case goes on; a wait that runs out, a step that cannot be done or a run left running at
# the end stops it. The exit status is 0 when every check held.
# Usage: tmux_case.sh CASE_FOLDER KESTREL FAKE_SERVICE [TOOL] [--show]
#   TOOL: a program the case's hooks use ($tool); --show prints the pane after every step.
set -eu
case=$(cd "$1" && pwd -P)
kestrel=$2
fake=$3
shift 3
tool=""
show=""
for arg do
  # shellcheck disable=SC2034
  if [ "$arg" = --show ]; then show=yes; else tool=$arg; fi
done
here=$(cd "$(dirname "$0")" && pwd -P)
# shellcheck disable=SC2034  # $shared and $tool are the steps' and the hooks'
shared=$here/tmux_cases/shared
steps_file=$case/steps
work=$(mktemp -d)
. "$here/tmux_session.sh"

deadline=30        # seconds a wait gives the program unless its step says otherwise
pane=check         # the session the steps act on
target=check       # the tmux pane they act on (a hook may name one pane of a split window)
runs=0             # runs of the program so far, numbered from 1 across panes
line_no=0
current="(before the first step)"
failures=0
escape_pending=no  # an Esc was the last key and nothing was waited for since

# However the case ends, its servers, its runs and its folder go first, and then it says why it
# stopped: its reader may be gone, so nothing written may stop the cleanup. A case killed outright
# (ctest's timeout kills the runner and every process under it) is cleaned up by its watcher.
finish() {
  status=$?
  trap '' HUP INT TERM PIPE
  set +e
  cleanup
  if [ $status -ne 0 ] && [ $failures -eq 0 ]; then
    echo "${included_from:-}${steps_file#"$here"/}:$line_no \`$current\`: stopped with status $status" >&2
  fi
  exit $status
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 141' PIPE
watch_over $$

# complain MESSAGE [pane|requests|stderr|none]: a check failed; the case goes on and fails at the
# end. What the message is about follows it: the pane (the default), the requests the fake saw,
# the run's standard error, or nothing.
complain() {
  failures=$((failures + 1))
  {
    echo "${included_from:-}${steps_file#"$here"/}:$line_no \`$current\`: $1"
    case ${2:-pane} in
      pane) echo "--- the pane $target ---"; pane_text "$target" || echo "(gone)" ;;
      requests) echo "--- the requests the fake saw ---"; sed 's/,"headers":.*,"body"/ body/' "$work/requests" ;;
      stderr) echo "--- standard error of run $run ---"; cat "$work/stderr$run" ;;
    esac
  } >&2
}
# die MESSAGE: the case cannot go on.
die() {
  complain "$1"
  echo "--- the fake service's last lines ---" >&2
  tail -n 20 "$work/fake.out" >&2 2>/dev/null || true
  exit 1
}

# The last run started in the current pane, in `run`.
current_run() {
  eval "run=\${run_$pane:-}"
  [ -n "$run" ] || die "no program was started in the pane $pane"
}

# --- The screen ---------------------------------------------------------------------------------

# read_pane: what the pane shows now, in $work/screen; the case stops when the pane cannot be read,
# for then no check can see what it checks.
read_pane() { pane_text "$target" > "$work/screen" || die "the pane $target cannot be read"; }
on_screen() { read_pane && grep -qF -- "$1" "$work/screen"; }
off_screen() { ! on_screen "$1"; }
# A spinner before the channel's title: its page was asked for and has not landed.
spinning() { read_pane && grep -qE "(⠋|⠙|⠹|⠸|⠼|⠴|⠦|⠧|⠇|⠏) # $1" "$work/screen"; }
settled() { ! spinning "$1"; }
# texts STEP TEXT...: a step that looks for texts is given at least one, none of them empty (an
# empty text is on every screen).
texts() {
  step=$1
  shift
  [ $# -gt 0 ] || die "$step needs a text to look for"
  for text do [ -n "$text" ] || die "$step was given an empty text, which every screen shows"; done
}
# screen_wait SECONDS CONDITION ARG: polls the pane; what the program drew is what an Esc did.
screen_wait() {
  escape_pending=no
  poll "$@"
}

# wait [-s SECONDS] TEXT: until the pane shows TEXT.
step_wait() {
  seconds=$deadline
  if [ "${1:-}" = -s ]; then seconds=$2; shift 2; fi
  texts wait "$@"
  screen_wait "$seconds" on_screen "$1" || die "the pane never showed \"$1\" in $seconds s"
}
# gone [-s SECONDS] TEXT: until the pane no longer shows TEXT.
step_gone() {
  seconds=$deadline
  if [ "${1:-}" = -s ]; then seconds=$2; shift 2; fi
  texts gone "$@"
  screen_wait "$seconds" off_screen "$1" || die "the pane still showed \"$1\" after $seconds s"
}
# loaded CHANNEL: until the page asked for of # CHANNEL has landed (its spinner gone).
step_loaded() {
  [ $# -eq 1 ] || die "loaded needs one channel's title"
  texts loaded "$1"
  screen_wait "$deadline" settled "$1" || die "the page of # $1 never landed"
}
# loading CHANNEL: the page asked for of # CHANNEL has not landed yet.
step_loading() {
  [ $# -eq 1 ] || die "loading needs one channel's title"
  texts loading "$1"
  spinning "$1" || complain "the page of # $1 has landed already"
}

# shows [-last | -joined] TEXT...: the pane shows each TEXT now; -last: on its last line;
# -joined: with the pane's blanks, line breaks and box sides taken out, and the text's blanks.
step_shows() {
  how=""
  case ${1:-} in -last | -joined) how=$1; shift ;; esac
  texts shows "$@"
  for text do
    shown "$how" "$text" || complain "the pane does not show${how:+ ($how)} \"$text\""
  done
}
# lacks [-last] TEXT...: the pane does not show any TEXT now.
step_lacks() {
  how=""
  if [ "${1:-}" = -last ]; then how=$1; shift; fi
  texts lacks "$@"
  for text do
    if shown "$how" "$text"; then complain "the pane shows${how:+ ($how)} \"$text\""; fi
  done
}
shown() {
  read_pane
  case $1 in
    -last) tail -n 1 "$work/screen" | grep -qF -- "$2" ;;
    -joined) tr -d ' \n' < "$work/screen" | sed 's/│//g' | grep -qF -- "$(printf %s "$2" | tr -d ' ')" ;;
    *) grep -qF -- "$2" "$work/screen" ;;
  esac
}
# count [-E] N TEXT...: each TEXT (with -E an extended regular expression) is on N lines.
step_count() {
  how=-F
  if [ "${1:-}" = -E ]; then how=-E; shift; fi
  n=$1
  shift
  texts count "$@"
  read_pane
  for text do
    seen=$(grep -c "$how" -- "$text" "$work/screen" || true)
    [ "$seen" -eq "$n" ] || complain "the pane shows \"$text\" on $seen lines, not $n"
  done
}
# above FIRST SECOND: the first line showing FIRST is above the first one showing SECOND.
step_above() {
  [ $# -eq 2 ] || die "above needs two texts"
  texts above "$@"
  read_pane
  first=$(grep -nF -- "$1" "$work/screen" | head -n 1 | cut -d: -f1)
  second=$(grep -nF -- "$2" "$work/screen" | head -n 1 | cut -d: -f1)
  if [ -z "$first" ] || [ -z "$second" ] || [ "$first" -ge "$second" ]; then
    complain "\"$1\" is not shown above \"$2\""
  fi
}
# pane NAME: the steps after it act on the session NAME (made by its first start).
step_pane() {
  case $1 in *[!a-z0-9_]* | '') die "a pane's name is letters, digits and _" ;; esac
  pane=$1
  target=$1
}

# --- Keys ---------------------------------------------------------------------------------------

# An Esc with a key right behind it reads as that key with Alt: after Esc, a wait for what it did.
before_keys() {
  [ $escape_pending = no ] || die "a key right after Esc reads as Alt with it: wait first for what Esc did"
}
# key KEY...: tmux's key names, sent in one go; Esc only as the last.
step_key() {
  [ $# -gt 0 ] || die "key needs keys"
  before_keys
  i=0
  for key do
    i=$((i + 1))
    if [ "$key" = Escape ] && [ $i -lt $# ]; then die "Esc with a key right behind it reads as Alt with that key"; fi
  done
  tm send-keys -t "$target" "$@"
  if [ "$key" = Escape ]; then escape_pending=yes; fi
}
# type [-every SECONDS] TEXT...: each TEXT as typed, SECONDS apart (a pace is what is tested).
step_type() {
  before_keys
  every=""
  if [ "$1" = -every ]; then every=$2; shift 2; fi
  for text do
    tm send-keys -t "$target" -l -- "$text"
    if [ -n "$every" ]; then nap "$every"; fi
  done
}
# bytes TEXT: TEXT's bytes (printf %b's escapes: \033, \r, \n) into the pane as one write, as a
# terminal writes them, an ESC in them with what follows it.
step_bytes() {
  before_keys
  # shellcheck disable=SC2046
  tm send-keys -t "$target" -H $(printf '%b' "$1" | od -An -tx1)
}
# paste TEXT: TEXT (printf %b's escapes) pasted with tmux's bracketed paste, which wraps it in the
# paste marks only when the program asked for them and sends each line break as CR.
step_paste() {
  before_keys
  printf '%b' "$1" > "$work/pasted"
  tm load-buffer -b pasted "$work/pasted"
  tm paste-buffer -p -d -b pasted -t "$target"
}
# command TEXT: the command line, ":TEXT" and Enter.
step_command() {
  before_keys
  tm send-keys -t "$target" :
  tm send-keys -t "$target" -l -- "$1"
  tm send-keys -t "$target" Enter
}
# pause SECONDS: only where the time is what is tested (a paste's pause, a send's pace), or where
# something must not happen.
step_pause() { nap "$1"; }
# resize WIDTH HEIGHT: the window of the current pane.
step_resize() { tm resize-window -t "$target" -x "$1" -y "$2"; }

# --- Runs of the program ------------------------------------------------------------------------

# start [-size WIDTHxHEIGHT] [-token TOKEN | -no-token] [-home FOLDER]: a run of the program in
# the current pane (new: 120x35 unless -size), signed in by TOKEN (tok unless told), with the
# home FOLDER (inside the work folder; home unless told).
step_start() {
  size=120x35
  token=tok
  home=$work/home
  while [ $# -gt 0 ]; do
    case $1 in
      -size) size=$2; shift 2 ;;
      -token) token=$2; shift 2 ;;
      -no-token) token=-; shift ;;
      -home) home=$work/$2; shift 2 ;;
      *) die "start has no option $1" ;;
    esac
  done
  [ -s "$work/port" ] || die "the program starts against the fake service: a fake step first"
  eval "run=\${run_$pane:-}"
  if [ -n "$run" ] && [ ! -e "$work/ended$run" ]; then die "run $run still runs in the pane $pane"; fi
  runs=$((runs + 1))
  eval "run_$pane=$runs"
  launch $runs "$pane" "$size" "$home" "$token"
}
# ended [-s SECONDS] [STATUS [PATTERN]]: until the run in the current pane ends, with STATUS (0
# unless told), standard error empty (or, with PATTERN, one line that matches it) and stty -a as
# before it (unless its terminal was hung up).
step_ended() {
  seconds=$deadline
  if [ "${1:-}" = -s ]; then seconds=$2; shift 2; fi
  current_run
  poll "$seconds" test -e "$work/ended$run" || die "run $run did not end within $seconds s"
  status=$(cat "$work/status$run")
  [ "$status" = "${1:-0}" ] || complain "run $run ended with status $status, not ${1:-0}" stderr
  if [ -z "${2:-}" ]; then
    [ ! -s "$work/stderr$run" ] || complain "run $run wrote to standard error" stderr
  elif [ "$(wc -l < "$work/stderr$run")" -ne 1 ] || ! grep -qE -- "$2" "$work/stderr$run"; then
    complain "run $run's standard error is not one line that matches $2" stderr
  fi
  if [ ! -e "$work/hung_up$run" ] && ! changed=$(diff "$work/before$run" "$work/after$run"); then
    complain "run $run left the terminal's settings changed (stty -a before <, after >):" none
    printf '%s\n' "$changed" >&2
  fi
  : > "$work/checked$run"
}
# quit: Ctrl-c, and the run ends as `ended` says.
step_quit() {
  step_key C-c
  step_ended
}
# signal NAME: the signal to the program of the current pane.
step_signal() {
  current_run
  kill -"$1" "$(cat "$work/pid$run")"
}
# hang_up: the session is killed under the program, so its terminal is gone.
step_hang_up() {
  current_run
  : > "$work/hung_up$run"
  tm kill-session -t "=$pane"
}
# running: the program of the current pane has not ended.
step_running() {
  current_run
  if [ -e "$work/ended$run" ] || ! kill -0 "$(cat "$work/pid$run")" 2>/dev/null; then
    complain "run $run has ended"
  fi
}
# memory: prints the program's RssAnon (not checked: it depends on the machine's load).
step_memory() {
  current_run
  echo "     run $run: $(grep '^RssAnon:' "/proc/$(cat "$work/pid$run")/status")"
}

# --- The fake service ---------------------------------------------------------------------------

# fake ARG...: the fake service with these arguments (its outputs are the runner's).
step_fake() { start_fake "$@" || die "the fake service did not start"; }
# fake_signal NAME: the signal to the fake service (what it does is in its arguments).
step_fake_signal() { kill -"$1" "$fake_pid"; }
# fake_said [-n N] [-s SECONDS] PATTERN: until the fake has printed N lines (1 unless told) that
# match the extended regular expression PATTERN.
step_fake_said() {
  n=1
  seconds=$deadline
  while :; do
    case ${1:-} in
      -n) n=$2; shift 2 ;;
      -s) seconds=$2; shift 2 ;;
      *) break ;;
    esac
  done
  poll "$seconds" fake_lines_at_least "$n" "$1" ||
    die "the fake service did not print $n lines that match $1 in $seconds s"
}
fake_lines_at_least() { [ "$(grep -cE -- "$2" "$work/fake.out" || true)" -ge "$1" ]; }

# The start of the logged line of the request "METHOD TARGET", and how often the fake saw it.
request_line() { printf '"method":"%s","target":"%s","headers"' "${1%% *}" "${1#* }"; }
times_requested() { grep -cF -- "$(request_line "$1")" "$work/requests" || true; }
# TEXT as the fake's log holds it inside a request's body.
logged() { printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g'; }

# requested [-n N] 'METHOD TARGET' [BODY]: the fake saw the request N times (once unless told),
# each with the body BODY when given.
step_requested() {
  n=1
  if [ "${1:-}" = -n ]; then n=$2; shift 2; fi
  seen=$(times_requested "$1")
  if [ "$seen" -ne "$n" ]; then
    complain "the fake saw $1 $seen times, not $n" requests
  elif [ $# -gt 1 ] && grep -F -- "$(request_line "$1")" "$work/requests" |
      grep -vqF -- "\"body\":\"$(logged "$2")\",\"connection\""; then
    complain "the fake saw $1 with another body than $2" requests
  fi
}
# requests N: the fake saw N requests in all.
step_requests() {
  seen=$(wc -l < "$work/requests")
  [ "$seen" -eq "$1" ] || complain "the fake saw $seen requests, not $1" requests
}
# header NAME VALUE: every request the fake saw had the header NAME with VALUE.
step_header() {
  if grep -vqF -- "\"$1\":\"$(logged "$2")\"" "$work/requests"; then
    complain "not every request had the header $1: $2" requests
  fi
}
# wait_request [-n N] 'METHOD TARGET': until the fake has seen the request N times (1 unless told).
step_wait_request() {
  n=1
  if [ "${1:-}" = -n ]; then n=$2; shift 2; fi
  poll "$deadline" requested_at_least "$n" "$1" || die "the fake never saw $1 $n times in $deadline s"
}
requested_at_least() { [ "$(times_requested "$2")" -ge "$1" ]; }
# in_order requests|fake PATTERN TEXT...: the lines of the fake's requests (or of what it printed)
# that match the extended regular expression PATTERN are as many as the TEXTs, and hold them in
# their order (in a request's body as it was sent).
step_in_order() {
  if [ "$1" = requests ]; then log=$work/requests; else log=$work/fake.out; fi
  kind=$1
  lines=$(grep -E -- "$2" "$log" || true)
  shift 2
  seen=$(printf '%s' "$lines" | grep -c '' || true)
  if [ "$seen" -ne $# ]; then
    complain "$seen lines match, not $#: $(printf '%s' "$lines" | sed 's/,"headers":.*,"body"/ body/')" none
    return 0
  fi
  i=0
  for text do
    i=$((i + 1))
    if [ "$kind" = requests ]; then text=$(logged "$text"); fi
    printf '%s\n' "$lines" | sed -n "${i}p" | grep -qF -- "$text" ||
      complain "line $i of them does not hold $text: $(printf '%s\n' "$lines" | sed -n "${i}p")" none
  done
}

# --- Files and hooks ----------------------------------------------------------------------------

# sh COMMAND: a shell command in the work folder (what a person or another program does to the
# program's files meanwhile); the case stops when it fails.
step_sh() { (cd "$work" && eval "$1") || die "the command failed"; }
# check MESSAGE CONDITION: the shell condition holds in the work folder, else MESSAGE.
step_check() { (cd "$work" && eval "$2") || complain "$1" none; }
# hook NAME [ARG...]: the function NAME of the case's hooks.sh, for what no step does.
step_hook() {
  if [ -z "${hooks_read:-}" ]; then
    # shellcheck disable=SC1091
    . "$case/hooks.sh"
    hooks_read=yes
  fi
  "$@"
}

# --- Shared sequences ---------------------------------------------------------------------------

# signed_in SERVER: the main screen with the own user, then the server list with SERVER.
step_signed_in() {
  step_wait "Test User"
  step_wait "$1"  # the server list comes after the user: a key before it moves nothing
}
# open_general: signed in with the server "two", its channel "general" opened and its page asked
# for (the routes of shared/signed_in_routes.json, a board with the channel 20).
step_open_general() {
  step_signed_in two
  step_key j
  step_wait "# general"  # its channels, once they came
  step_key Enter Enter
  step_wait_request "GET /api/v10/channels/20/messages?limit=50"
}
# create_vault PASSWORD: the first run's form, its password twice.
step_create_vault() {
  step_wait "create vault"
  step_type "$1"
  step_key Tab
  step_type "$1"
  step_key Enter
}
# unlock PASSWORD: the unlock form, the password and Enter.
step_unlock() {
  step_wait "unlock vault"
  step_type "$1"
  step_key Enter
}
# add_account TOKEN NAME: in the add-account dialog, the token, and once it names @NAME, Enter.
step_add_account() {
  step_wait "add account"
  step_type "$1"
  step_key Enter
  step_wait "authenticated as @$2"
  step_key Enter
}

# send TEXT: TEXT typed into the composer and sent with Enter, and the composer left with Esc.
step_send() {
  step_key i
  step_wait INSERT
  step_type "$1"
  step_key Enter Escape
  step_wait NORMAL
}

# --- The steps ----------------------------------------------------------------------------------

# run_steps FD [WORD...]: the steps read from FD (3: the case's, 4: an included file's), with
# $1... in them the WORDs.
run_steps() {
  fd=$1
  shift
  step_words="$*"
  line_no=0
  while IFS= read -r line <&"$fd" || [ -n "$line" ]; do
    line_no=$((line_no + 1))
    current=${line#"${line%%[! ]*}"}
    case $current in '' | '#'*) continue ;; esac
    # shellcheck disable=SC2086  # the words are words
    set -- $step_words
    eval "set -- $current"
    kind=$1
    shift
    command -v "step_$kind" > /dev/null || die "no step is called $kind"
    clock
    began=$now
    "step_$kind" "$@"
    clock
    printf '%4s %s (%d.%02d s)\n' "${log_from:-}$line_no" "$current" $(((now - began) / 100)) $(((now - began) % 100))
    if [ -n "$show" ]; then pane_text "$target" || true; fi
  done
}
# include FILE [WORD...]: the steps of FILE (a path from the case's folder), with $1... in them
# the WORDs: a table's cases that differ in a word or two keep one list of steps. An included file
# includes no other.
step_include() {
  [ "$fd" = 3 ] || die "an included file includes no other"
  [ -f "$case/$1" ] || die "no file $1 to include"
  included_from="${steps_file#"$here"/}:$line_no, "
  log_from=$line_no.
  outer_words=$step_words
  outer_line=$line_no
  outer_current=$current
  outer_began=$began
  steps_file=$(cd "$(dirname "$case/$1")" && pwd -P)/$(basename "$1")
  shift
  exec 4< "$steps_file"
  run_steps 4 "$@"
  exec 4<&-
  steps_file=$case/steps
  included_from=""
  log_from=""
  fd=3
  step_words=$outer_words
  line_no=$outer_line
  current=$outer_current
  began=$outer_began
}

exec 3< "$steps_file"
run_steps 3
current="(after the last step)"
i=1
while [ $i -le $runs ]; do
  [ -e "$work/checked$i" ] || die "run $i was never seen to end: a case ends each run with quit or ended"
  i=$((i + 1))
done
[ $failures -eq 0 ]
