# Shared by the tmux checks of the real program; sourced after `socket` and `work` are set.
# Gives tm (tmux on the check's own server), a cleanup on exit that stops tmux and the fake
# service ($fake_pid) and removes $work, and wait_for TEXT: until the pane "check" (or the one
# named in $pane_name) shows it (10 s at most), else the pane goes to standard error and the
# check fails. start_signed_in (below) starts the program against the fake, open_general opens
# the channel "general" of the server "two"; screen prints the pane "check", fail TEXT ends the
# check with TEXT and the pane, wait_loaded waits until the page asked for has landed.
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  [ -n "${fake_pid:-}" ] && kill "$fake_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# wait_for TEXT gone: until the pane no longer shows it.
wait_for() {
  i=0
  while :; do
    if tm capture-pane -p -t "${pane_name:-check}" | grep -qF -- "$1"; then seen=yes; else seen=no; fi
    if [ "${2:-}" = gone ]; then [ $seen = no ] && return 0; else [ $seen = yes ] && return 0; fi
    i=$((i + 1))
    if [ $i -gt 100 ]; then
      echo "pane never ${2:+lost}${2:-showed}: $1" >&2
      tm capture-pane -p -t "${pane_name:-check}" >&2
      [ -f "$work/fake.out" ] && { echo "--- fake service ---" >&2; cat "$work/fake.out" >&2; }
      exit 1
    fi
    sleep 0.1
  done
}

# wait_for_file FILE: until the fake service has written it (10 s at most).
wait_for_file() {
  i=0
  while [ ! -s "$1" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && { echo "fake service did not start" >&2; cat "$work/fake.out" >&2; exit 1; }
    sleep 0.1
  done
}

# write_signed_in_routes: $work/routes.json for the fake service: the user "Test User" (id 42,
# "tester") with the one server "two" (id 2) and no direct messages.
write_signed_in_routes() {
  cat > "$work/routes.json" <<'JSON'
{"routes": [
  {"method": "GET", "target": "/api/v10/users/@me",
   "replies": [{"status": 200, "json": {"id": "42", "username": "tester", "global_name": "Test User"}}]},
  {"method": "GET", "target": "/api/v10/users/@me/guilds", "replies": [{"status": 200, "json": [{"id": "2", "name": "two"}]}]},
  {"method": "GET", "target": "/api/v10/users/@me/channels", "replies": [{"status": 200, "json": []}]}]}
JSON
}

# write_general_board: $work/board.json for the fake's --board: the server "two" with its one
# channel "general" (id 20), which holds ann's "hello from ann".
write_general_board() {
  cat > "$work/board.json" <<'JSON'
{"me": {"id": "42", "username": "tester"},
 "guilds": {"2": [{"id": "20", "type": 0, "name": "general", "guild_id": "2"}]},
 "channels": {"20": [{"author_id": "7", "author_name": "ann", "content": "hello from ann"}]}}
JSON
}

# start_signed_in KESTREL: the program in the pane "check" (120 × 35), signed in by
# DISCORD_TOKEN against the fake service writing $work/port, $work/ca.pem and $work/gateway,
# with a home of its own and standard error in $work/stderr; the pane stays after it ends.
start_signed_in() {
  mkdir -p "$work/home"
  tm new-session -d -s check -x 120 -y 35 \
    "exec env -u XDG_CONFIG_HOME HOME=$work/home SSL_CERT_FILE=$work/ca.pem KESTREL_API_BASE=https://127.0.0.1:$(cat "$work/port")/api/v10 KESTREL_GATEWAY_HOST=$(cat "$work/gateway") DISCORD_TOKEN=tok $1 2>$work/stderr"
  tm set-option -t check remain-on-exit on >/dev/null
}

# open_general KESTREL: start_signed_in, then the channel "general" of the server "two" opened
# (its page asked for).
open_general() {
  start_signed_in "$1"
  wait_for "Test User"
  wait_for "two"  # the server list comes after the user: a key before it moves nothing
  tm send-keys -t check j; sleep 0.3; wait_for "# general"
  tm send-keys -t check Enter; sleep 0.3; tm send-keys -t check Enter; sleep 0.3
}

screen() { tm capture-pane -p -t check; }
fail() { echo "$1" >&2; screen >&2; exit 1; }

# Until the message pane's title has no spinner: the page asked for has landed (10 s at most).
wait_loaded() {
  i=0
  while screen | grep -qE '[⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏] # general'; do
    i=$((i + 1)); [ $i -gt 100 ] && fail "the page never landed"
    sleep 0.1
  done
}
