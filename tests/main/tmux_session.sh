# The mechanics under the tmux cases, sourced by tmux_case.sh once `work`, `kestrel` and `fake` are
# set: a tmux server of the case's own whose panes stay after their program ends, the fake
# service, the program's runs in panes, and a poll with a deadline.
#   tm ARG...              tmux on the case's own server.
#   poll SECONDS CMD...    runs CMD every 50 ms until it succeeds (0) or SECONDS have passed
#                          (1): a loaded machine is slow, so no wait sleeps a guess.
#   pane_text TARGET       what the pane shows now.
#   start_fake ARG...      the fake service with these arguments besides its outputs: the port in
#                          $work/port, its authorities in $work/ca.pem, one line a request in
#                          $work/requests, what it prints in $work/fake.out. 0 once it listens.
#   launch N SESSION SIZE HOME TOKEN
#                          run N of the program in the pane of SESSION (a new session of SIZE,
#                          WIDTHxHEIGHT, or the same pane again), as told above launch.
#   cleanup                the server, the processes and the folder gone (tmux_case.sh's ends).
#   watch_over PID         cleanup once the process PID ended, even by a kill nothing can trap.
#   nap SECONDS            a sleep that a signal cuts short.
# The server's socket is in the work folder, which goes with it: tmux leaves a socket behind.
tm() { tmux -S "$work/tmux" -f "$work/tmux.conf" "$@"; }
[ -n "${watching:-}" ] || echo 'set -g remain-on-exit on' > "$work/tmux.conf"
# cleanup: the tmux server (its panes get a hang-up), then every process the case started that is
# still there (the fake, each run's program and its launcher), and the folder once nothing writes
# into it any more.
cleanup() {
  tm kill-server 2>/dev/null || true
  for file in "$work"/nap.pid "$work"/fake.pid "$work"/pid[0-9]* "$work"/launcher[0-9]*.pid; do
    if [ -s "$file" ]; then stop_process "$(cat "$file")"; fi
  done
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
# ours PID: the process PID is one of the case's (its command line or environment names the work
# folder), not one that took the number of one that ended.
ours() { grep -qsF -- "$work" "/proc/$1/cmdline" "/proc/$1/environ"; }
gone_now() { ! ours "$1"; }
# stop_process PID: the case's process PID ended, by TERM or, past 5 s, KILL.
stop_process() {
  ours "$1" || return 0
  kill "$1" 2>/dev/null || true
  poll 5 gone_now "$1" && return 0
  kill -KILL "$1" 2>/dev/null || true
  poll 5 gone_now "$1" || true
}
# watch_over PID: a watcher, in a session of its own outside the runner's tree of processes (the
# kill of ctest's timeout reaches every process in that tree), that cleans up once PID has ended
# however it ended, or leaves when the folder went with a cleanup of the runner's own.
watch_over() {
  work=$work watching=yes setsid -f sh -c '
    . "$1"
    while kill -0 "$2" 2>/dev/null && [ -d "$work" ]; do sleep 0.5; done
    if [ -d "$work" ]; then cleanup; fi' watch "$here/tmux_session.sh" "$1" < /dev/null > /dev/null 2>&1
}

# clock: the time in hundredths of a second in `now`, read without a process of its own.
clock() {
  read -r now _ < /proc/uptime
  now=${now%.*}${now#*.}
}
# nap SECONDS: a sleep a signal to the runner cuts short (a trap waits for a command in the
# foreground to end, not for `wait`), which the cleanup stops when the runner is gone.
nap() {
  work=$work sleep "$1" &
  echo $! > "$work/nap.pid"
  wait $! || true
}
poll() {
  clock
  poll_end=$((now + $1 * 100))
  shift
  while ! "$@"; do
    clock
    [ "$now" -lt "$poll_end" ] || return 1
    sleep 0.05
  done
}

pane_text() { tm capture-pane -p -t "$1" 2>/dev/null; }

start_fake() {
  : > "$work/requests"
  "$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --requests-out "$work/requests" "$@" \
    > "$work/fake.out" 2>&1 &
  fake_pid=$!
  echo "$fake_pid" > "$work/fake.pid"
  poll 30 fake_listens && [ -s "$work/port" ]
}
# The port is the last thing the fake writes; a fake that ended (a bad argument) says so at once.
fake_listens() { [ -s "$work/port" ] || ! kill -0 "$fake_pid" 2>/dev/null; }

# Run N writes $work/programN, which leaves its process id in $work/pidN, its standard error in
# $work/stderrN and becomes the program, and the launcher $work/launchN, the pane's command: it
# keeps stty -a before and after in $work/beforeN and $work/afterN and the exit status in
# $work/statusN, and makes $work/endedN last. It outlives a hang-up of its terminal, so a program
# whose terminal went away still leaves its status. The program signs in with TOKEN as
# DISCORD_TOKEN ("-": none), reaches the fake's Gateway and voice server when the fake has them
# (else nothing listens on the Gateway's port, and its connection is refused at once), with HOME
# and no XDG_CONFIG_HOME.
launch() {
  n=$1
  mkdir -p "$4"
  gateway=127.0.0.1:1
  [ -s "$work/gateway" ] && gateway=$(cat "$work/gateway")
  vars="HOME=$4 SSL_CERT_FILE=$work/ca.pem KESTREL_API_BASE=https://127.0.0.1:$(cat "$work/port")/api/v10"
  vars="$vars KESTREL_GATEWAY_HOST=$gateway"
  [ -s "$work/voice" ] && vars="$vars KESTREL_VOICE_HOST=$(cat "$work/voice")"
  [ "$5" = - ] || vars="$vars DISCORD_TOKEN='$5'"
  # Standard error is opened here, so a shell's word on the signal that ended the program is not
  # taken for the program's own.
  echo "exec 2> $work/stderr$n; echo \$\$ > $work/pid$n; exec env -u XDG_CONFIG_HOME -u DISCORD_TOKEN $vars $kestrel" \
    > "$work/program$n"
  # The size is the pane's, which a case may change: no setting the program is to give back.
  sizeless='s/ rows [0-9]*; columns [0-9]*;//'
  # The launcher writes nothing on the pane, so a screen the program did not give back stays
  # as it left it: the shell's word on a signal that ended it goes to $work/launchN.err.
  cat > "$work/launch$n" <<LAUNCH
echo \$\$ > $work/launcher$n.pid
trap : HUP
exec 2> $work/launch$n.err
stty -a | sed '$sizeless' > $work/before$n
sh $work/program$n
echo \$? > $work/status$n.part
mv $work/status$n.part $work/status$n
stty -a 2> /dev/null | sed '$sizeless' > $work/after$n
: > $work/ended$n
LAUNCH
  if tm has-session -t "=$2" 2>/dev/null; then
    tm respawn-pane -t "=$2:" "sh $work/launch$n"
  else
    tm new-session -d -s "$2" -x "${3%x*}" -y "${3#*x}" "sh $work/launch$n"
  fi
}
