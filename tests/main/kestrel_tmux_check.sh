#!/bin/sh
# Runs the real program in a detached tmux pane against the standalone fake service.
#   refused: the token is refused (401); the main screen never comes, standard error has one
#            "error: " line naming the 401, the exit status is 1 and stty -a is unchanged.
#   good:    the program runs, quits on Ctrl-c and gives the terminal back (status 0).
#   blank:   DISCORD_TOKEN holds only blanks: the start-up dialogs ask for a new vault's password;
#            Esc leaves with status 0, nothing on standard error, nothing sent, no vault written
#            and stty -a unchanged.
#   killed:  as good, but SIGTERM instead of Ctrl-c: the terminal comes back unchanged and the
#            status is 143.
#   killed_dialog: as blank, but SIGTERM while the start-up dialog shows: the same.
#   interrupted: as killed, but SIGINT from outside: the same, with status 130.
#   killed_usr1: as killed, but SIGUSR1, which ends a process by default: the same, status 138.
#   crashed: as killed, but SIGSEGV, as a fault would raise it: the terminal comes back (the
#            alternate screen left, stty -a unchanged) before the process dies of it (139).
#   hung_up: as killed, but the session is killed under the running program (tmux kill-session),
#            so its terminal is gone: nothing on standard error, the status of the hang-up (129).
#   killed_checking: the token check's reply is held back for 20 s; SIGTERM while it is awaited
#            ends the program within 2 s with the same terminal and status 143.
#   cancel_checking: the same held reply; the signing-in box shows while it is awaited, and
#            Ctrl-c there ends the program within 2 s with the same terminal and status 0.
#   gateway_closed: as good, but the Gateway answers the identify with close code 4004 and a
#            reason, then sends more after its close frame: the status bar names the code.
# Usage: kestrel_tmux_check.sh KESTREL FAKE_SERVICE refused|good|blank|killed|killed_dialog|interrupted|killed_usr1|crashed|hung_up|killed_checking|cancel_checking|gateway_closed [--show]
set -eu
kestrel=$1
fake=$2
case_name=$3
show=${4:-}
work=$(mktemp -d)
socket="kestrel-main-$$"
. "$(dirname "$0")/tmux_session.sh"

if [ "$case_name" = refused ]; then
  cat > "$work/routes.json" <<'JSON'
{"routes": [{"method": "GET", "target": "/api/v10/users/@me",
             "replies": [{"status": 401, "json": {"message": "401: Unauthorized", "code": 0}}]}]}
JSON
else
  delay=0
  case "$case_name" in killed_checking | cancel_checking) delay=20000 ;; esac
  cat > "$work/routes.json" <<JSON
{"routes": [
  {"method": "GET", "target": "/api/v10/users/@me",
   "replies": [{"status": 200, "delay_ms": $delay,
                "json": {"id": "42", "username": "tester", "global_name": "Test User"}}]},
  {"method": "GET", "target": "/api/v10/users/@me/guilds", "replies": [{"status": 200, "json": []}]},
  {"method": "GET", "target": "/api/v10/users/@me/channels", "replies": [{"status": 200, "json": []}]}]}
JSON
fi
if [ "$case_name" = gateway_closed ]; then
  "$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" \
    --requests-out "$work/requests" --gateway-host-file "$work/gateway" \
    --gateway-close "4004 Authentication failed." --gateway-data-after-close yes > "$work/fake.out" 2>&1 &
else
  "$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" \
    --requests-out "$work/requests" > "$work/fake.out" 2>&1 &
fi
fake_pid=$!
wait_for_file "$work/port"
port=$(cat "$work/port")
gateway_host=127.0.0.1:1
if [ "$case_name" = gateway_closed ]; then
  wait_for_file "$work/gateway"
  gateway_host=$(cat "$work/gateway")
fi

tm new-session -d -s check -x 100 -y 30 "sh"
tm set-option -t check remain-on-exit on >/dev/null
token="' tok '"
case "$case_name" in blank | killed_dialog) token="'   '" ;; esac
mkdir -p "$work/home"
env_vars="env -u XDG_CONFIG_HOME HOME=$work/home SSL_CERT_FILE=$work/ca.pem KESTREL_API_BASE=https://127.0.0.1:$port/api/v10 KESTREL_GATEWAY_HOST=$gateway_host DISCORD_TOKEN=$token"
# The launcher leaves the program's process id for the cases that signal it.
cat > "$work/launch" <<LAUNCH
echo \$\$ > $work/pid
exec $env_vars $kestrel
LAUNCH
if [ "$case_name" = hung_up ]; then
  # The pane goes with the session, and its shell with it: the status goes to a file, written
  # by a launcher that outlives the hang-up.
  cat > "$work/launch_hung_up" <<LAUNCH
trap : HUP
$env_vars $kestrel 2>$work/stderr
echo \$? > $work/status.tmp
mv $work/status.tmp $work/status
LAUNCH
  tm send-keys -t check "sh $work/launch_hung_up" Enter
else
  # The quotes split the markers, so the echoed command line itself never matches them.
  tm send-keys -t check "stty -a > $work/before; sh $work/launch 2>$work/stderr; echo sta''tus=\$?; stty -a > $work/after; echo fin''ished" Enter
fi

fail=0
if [ "$case_name" = good ]; then
  wait_for "Test User"
  running=$(tm capture-pane -p -t check)
  tm send-keys -t check C-c
elif [ "$case_name" = gateway_closed ]; then
  wait_for "gateway closed: 4004"
  running=$(tm capture-pane -p -t check)
  tm send-keys -t check C-c
elif [ "$case_name" = blank ]; then
  wait_for "create vault"
  running=$(tm capture-pane -p -t check)
  tm send-keys -t check Escape
elif [ "$case_name" = killed ] || [ "$case_name" = killed_dialog ] || [ "$case_name" = interrupted ] ||
     [ "$case_name" = killed_usr1 ] || [ "$case_name" = crashed ]; then
  if [ "$case_name" = killed_dialog ]; then wait_for "create vault"; else wait_for "Test User"; fi
  running=$(tm capture-pane -p -t check)
  case "$case_name" in
    interrupted) kill -INT "$(cat "$work/pid")" ;;
    killed_usr1) kill -USR1 "$(cat "$work/pid")" ;;
    crashed) kill -SEGV "$(cat "$work/pid")" ;;
    *) kill -TERM "$(cat "$work/pid")" ;;
  esac
elif [ "$case_name" = hung_up ]; then
  wait_for "Test User"
  running=$(tm capture-pane -p -t check)
  tm kill-session -t check
  i=0
  while [ ! -s "$work/status" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && { echo "the program did not end after the hang-up" >&2; exit 1; }
    sleep 0.1
  done
  status=$(cat "$work/status")
  [ "$status" = 129 ] || { echo "exit status is $status, not 129" >&2; fail=1; }
  [ -s "$work/stderr" ] && { echo "standard error is not empty" >&2; cat "$work/stderr" >&2; fail=1; }
  if [ -n "$show" ]; then
    echo "--- pane while running ---"; echo "$running"
    echo "--- standard error ---"; cat "$work/stderr"
  fi
  exit $fail
elif [ "$case_name" = killed_checking ]; then
  wait_for_file "$work/requests"  # the check is out; its reply is held back
  running=$(tm capture-pane -p -t check)
  kill -TERM "$(cat "$work/pid")"
  killed_at=$(date +%s)
elif [ "$case_name" = cancel_checking ]; then
  wait_for "signing in"
  running=$(tm capture-pane -p -t check)
  tm send-keys -t check C-c
  killed_at=$(date +%s)
fi
wait_for "finished"
after_exit=$(tm capture-pane -p -t check)

if [ "$case_name" = refused ]; then
  echo "$after_exit" | grep -qF "status=1" || { echo "exit status is not 1" >&2; fail=1; }
  [ "$(grep -c '^error: ' "$work/stderr")" -eq 1 ] || { echo "not exactly one error line" >&2; fail=1; }
  [ "$(wc -l < "$work/stderr")" -eq 1 ] || { echo "standard error holds more than the error line" >&2; fail=1; }
  grep -q '^error: .*401' "$work/stderr" || { echo "the error line does not name the 401" >&2; fail=1; }
  # Only the token check went out: no session started, so no main screen.
  [ "$(wc -l < "$work/requests")" -eq 1 ] || { echo "requests beyond the token check" >&2; fail=1; }
elif [ "$case_name" = blank ]; then
  echo "$after_exit" | grep -qF "status=0" || { echo "exit status is not 0" >&2; fail=1; }
  [ -s "$work/stderr" ] && { echo "standard error is not empty" >&2; cat "$work/stderr" >&2; fail=1; }
  [ -s "$work/requests" ] && { echo "a request went out" >&2; fail=1; }
  [ -e "$work/home/.config/kestrel" ] && { echo "a vault folder was written" >&2; fail=1; }
elif [ "$case_name" = killed ] || [ "$case_name" = killed_dialog ] || [ "$case_name" = interrupted ] ||
     [ "$case_name" = killed_usr1 ] || [ "$case_name" = crashed ] ||
     [ "$case_name" = killed_checking ] || [ "$case_name" = cancel_checking ]; then
  if [ -n "${killed_at:-}" ] && [ $(($(date +%s) - killed_at)) -gt 2 ]; then
    echo "the signal or key was acted on only after $(($(date +%s) - killed_at)) s" >&2; fail=1
  fi
  want=143
  [ "$case_name" = interrupted ] && want=130
  [ "$case_name" = killed_usr1 ] && want=138
  [ "$case_name" = crashed ] && want=139
  [ "$case_name" = cancel_checking ] && want=0
  echo "$after_exit" | grep -qF "status=$want" || { echo "exit status is not $want" >&2; cat "$work/stderr" >&2; fail=1; }
  echo "$after_exit" | grep -qF -e "Test User" -e "create vault" -e "signing in" && { echo "the alternate screen was not left" >&2; fail=1; }
  # The shell that ran the program names the signal that killed it; the program writes nothing.
  [ "$case_name" = crashed ] && sed -i '/^Segmentation fault$/d' "$work/stderr"
  [ -s "$work/stderr" ] && { echo "standard error is not empty" >&2; cat "$work/stderr" >&2; fail=1; }
else
  echo "$after_exit" | grep -qF "status=0" || { echo "exit status is not 0" >&2; cat "$work/stderr" >&2; fail=1; }
  echo "$after_exit" | grep -qF "Test User" && { echo "the alternate screen was not left" >&2; fail=1; }
  grep -q 'users/@me/guilds' "$work/requests" || { echo "the server list was never asked for" >&2; fail=1; }
  # The token check's answer is the session's own user: it is not asked for twice.
  [ "$(grep -c '"/api/v10/users/@me"' "$work/requests")" -eq 1 ] || { echo "the own user was not asked for once" >&2; fail=1; }
  # The bearer of the token: trimmed.
  grep -qi '"authorization":"tok"' "$work/requests" || { echo "the token was not sent trimmed" >&2; fail=1; }
fi
if ! diff "$work/before" "$work/after" >&2; then
  echo "terminal settings differ after the run" >&2
  fail=1
fi
if [ -n "$show" ]; then
  [ -n "${running:-}" ] && { echo "--- pane while running ---"; echo "$running"; }
  echo "--- pane after exit ---"; echo "$after_exit"
  echo "--- standard error ---"; cat "$work/stderr"
  echo "--- requests ---"; cat "$work/requests"
fi
exit $fail
