#!/bin/sh
# The start-up dialogs of the real program in a detached tmux pane, as a new user meets them,
# with a private HOME and against the standalone fake service, in three runs:
#   1. first run: creates the vault with a password, adds an account, lands on the main screen
#      (vault file 0600, folder 0700); Ctrl-s, a adds a second account from the switcher.
#   2. a wrong password, then the right one; the picker lists both accounts; a third is added
#      and deleted again; Enter signs in with the first.
#   3. the picker lists the two accounts that were kept; q quits.
# Every run ends with status 0, nothing on standard error, and stty -a as before.
# Usage: startup_tmux_check.sh KESTREL FAKE_SERVICE [--show]
set -eu
kestrel=$1
fake=$2
show=${3:-}
work=$(mktemp -d)
socket="kestrel-startup-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  [ -n "${fake_pid:-}" ] && kill "$fake_pid" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
failed() { echo "$1" >&2; fail=1; }

pane() { tm capture-pane -p -t check; }
wait_for() {  # wait_for TEXT: until the pane shows it (10 s at most)
  i=0
  while ! pane | grep -qF -- "$1"; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then
      echo "pane never showed: $1" >&2
      pane >&2
      exit 1
    fi
    sleep 0.1
  done
}
keys() { tm send-keys -t check "$@"; }
typed() { tm send-keys -t check -l "$1"; }

user() { echo "{\"status\": 200, \"json\": {\"id\": \"$1\", \"username\": \"$2\", \"global_name\": \"$3\"}}"; }
cat > "$work/routes.json" <<JSON
{"routes": [
  {"method": "GET", "target": "/api/v10/users/@me", "authorization": "good", "replies": [$(user 42 tester "Test User")]},
  {"method": "GET", "target": "/api/v10/users/@me", "authorization": "second", "replies": [$(user 43 other "Second Self")]},
  {"method": "GET", "target": "/api/v10/users/@me", "authorization": "third", "replies": [$(user 44 passing "Passing Through")]},
  {"method": "GET", "target": "/api/v10/users/@me/guilds", "replies": [{"status": 200, "json": []}]},
  {"method": "GET", "target": "/api/v10/users/@me/channels", "replies": [{"status": 200, "json": []}]}]}
JSON
"$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" \
  --requests-out "$work/requests" > "$work/fake.out" 2>&1 &
fake_pid=$!
i=0
while [ ! -s "$work/port" ]; do
  i=$((i + 1)); [ $i -gt 100 ] && { echo "fake service did not start" >&2; cat "$work/fake.out" >&2; exit 1; }
  sleep 0.1
done
port=$(cat "$work/port")
mkdir -p "$work/home"
vault="$work/home/.config/kestrel/vault.json"

tm new-session -d -s check -x 100 -y 32 "sh"
tm set-option -t check remain-on-exit on >/dev/null
env_vars="env -u XDG_CONFIG_HOME -u DISCORD_TOKEN HOME=$work/home SSL_CERT_FILE=$work/ca.pem KESTREL_API_BASE=https://127.0.0.1:$port/api/v10 KESTREL_GATEWAY_HOST=127.0.0.1:1"

start_run() {  # start_run N
  keys "clear" Enter
  # The quotes split the markers, so the echoed command line itself never matches them.
  keys "stty -a > $work/before$1; $env_vars $kestrel 2>$work/stderr$1; echo sta''tus$1=\$?; stty -a > $work/after$1; echo fin''ished$1" Enter
}
end_run() {  # end_run N: after the program has been told to quit
  wait_for "finished$1"
  pane | grep -qF "status$1=0" || failed "run $1: exit status is not 0"
  [ -s "$work/stderr$1" ] && { failed "run $1: standard error is not empty"; cat "$work/stderr$1" >&2; }
  diff "$work/before$1" "$work/after$1" >&2 || failed "run $1: terminal settings differ after the run"
}
add_account() {  # add_account TOKEN NAME: in an open add-account dialog
  wait_for "add account"
  typed "$1"
  keys Enter
  wait_for "authenticated as @$2"
  keys Enter
}

# 1. First run.
start_run 1
wait_for "create vault"
typed "hunter22"; keys Tab; typed "hunter22"; keys Enter
add_account good tester
wait_for "NORMAL"
[ "$(stat -c %a "$vault")" = 600 ] || failed "the vault file's mode is $(stat -c %a "$vault"), not 600"
[ "$(stat -c %a "$(dirname "$vault")")" = 700 ] || failed "the vault folder's mode is not 700"
grep -q "tester\|good" "$vault" && failed "the vault file holds the account in the clear"
keys C-s
wait_for "switch session"
keys a
add_account second other
sleep 0.3
keys C-s
wait_for "Second Self"
first_run=$(pane)
keys Escape
sleep 0.3  # an Esc followed at once by another key would read as Alt with it
keys C-c
end_run 1

# 2. Unlock, the picker, add and delete, sign in.
start_run 2
wait_for "unlock vault"
typed "nope!!"; keys Enter
wait_for "wrong password"
typed "hunter22"; keys Enter
wait_for "choose account"
pane | grep -qF "Second Self" || failed "the account added in the switcher was not saved"
keys a
add_account third passing
wait_for "choose account"
wait_for "Passing Through"
keys Down Down d
wait_for "delete account?"
keys y
wait_for "choose account"
# The save seals the vault under a fresh key first: on a busy machine the list comes back later.
i=0
while pane | grep -qF "Passing Through" && [ $i -lt 100 ]; do i=$((i + 1)); sleep 0.1; done
pane | grep -qF "Passing Through" && failed "the deleted account is still listed"
picker=$(pane)
keys Enter
wait_for "NORMAL"
pane | grep -qF "Test User" || failed "signed in as someone else"
keys C-c
end_run 2

# 3. What was kept.
start_run 3
wait_for "unlock vault"
typed "hunter22"; keys Enter
wait_for "choose account"
pane | grep -qF "Test User" || failed "run 3: the first account is gone"
pane | grep -qF "Second Self" || failed "run 3: the second account is gone"
pane | grep -qF "Passing Through" && failed "run 3: the deleted account came back"
keys q
end_run 3

if [ -n "$show" ]; then
  echo "--- first run, the switcher after adding ---"; echo "$first_run"
  echo "--- second run, the picker after the delete ---"; echo "$picker"
  echo "--- requests ---"; cat "$work/requests"
fi
exit $fail
