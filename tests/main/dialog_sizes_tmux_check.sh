#!/bin/sh
# The unlock dialog of the real program in a detached tmux pane on small screens and resized, as
# a new user meets it: a first run makes the vault; the second starts at 60x15, where the form
# shows its field with the typed bullets, its error and its hints; a resize to 120x40 is drawn
# at once with the full logo, one to 30x8 leaves one line asking for a larger terminal, and back
# at 60x15 the password opens the vault. Standard error stays empty.
# Usage: dialog_sizes_tmux_check.sh KESTREL FAKE_SERVICE [--show]
set -eu
kestrel=$1
fake=$2
show=${3:-}
work=$(mktemp -d)
socket="kestrel-sizes-$$"
. "$(dirname "$0")/tmux_session.sh"
fail=0
failed() { echo "$1" >&2; fail=1; }
pane() { tm capture-pane -p -t check; }
resized() { tm resize-window -t check -x "$1" -y "$2"; }

cat > "$work/routes.json" <<'JSON'
{"routes": [
  {"method": "GET", "target": "/api/v10/users/@me",
   "replies": [{"status": 200, "json": {"id": "42", "username": "tester", "global_name": "Test User"}}]},
  {"method": "GET", "target": "/api/v10/users/@me/guilds", "replies": [{"status": 200, "json": []}]},
  {"method": "GET", "target": "/api/v10/users/@me/channels", "replies": [{"status": 200, "json": []}]}]}
JSON
"$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" \
  --requests-out "$work/requests" > "$work/fake.out" 2>&1 &
fake_pid=$!
wait_for_file "$work/port"
mkdir -p "$work/home"
env_vars="env -u XDG_CONFIG_HOME -u DISCORD_TOKEN HOME=$work/home SSL_CERT_FILE=$work/ca.pem KESTREL_API_BASE=https://127.0.0.1:$(cat "$work/port")/api/v10 KESTREL_GATEWAY_HOST=127.0.0.1:1"

tm new-session -d -s check -x 100 -y 32 "sh"
tm set-option -t check remain-on-exit on >/dev/null
run() {  # run N: the program, then its status and a marker
  tm send-keys -t check "clear; $env_vars $kestrel 2>$work/stderr$1; echo sta''tus$1=\$?; echo fin''ished$1" Enter
}

# 1. The first run makes the vault with one account.
run 1
wait_for "create vault"
tm send-keys -t check -l "hunter22"; tm send-keys -t check Tab; tm send-keys -t check -l "hunter22"
tm send-keys -t check Enter
wait_for "add account"
tm send-keys -t check -l "tok"; tm send-keys -t check Enter
wait_for "authenticated as @tester"
tm send-keys -t check Enter
wait_for "NORMAL"
tm send-keys -t check C-c
wait_for "finished1"

# 2. Unlock on small screens and across resizes.
resized 60 15
run 2
wait_for "unlock vault"
tm send-keys -t check -l "nope!!"; tm send-keys -t check Enter
wait_for "wrong password"
refused=$(pane)
for text in "Master password" "Esc / Ctrl-C quit" "▍ kestrel"; do
  echo "$refused" | grep -qF -- "$text" || failed "at 60x15 the dialog lacks: $text"
done
tm send-keys -t check -l "abc"  # typing clears the error
wait_for "•••"
small=$(pane)
resized 120 40
wait_for "╶┬╴"  # the full logo, drawn without a key
large=$(pane)
echo "$large" | grep -qF "•••" || failed "at 120x40 the typed bullets are gone"
resized 30 8
wait_for "enlarge the terminal to"
tiny=$(pane)
[ "$(echo "$tiny" | grep -c '[^ ]')" -eq 1 ] || failed "at 30x8 more than the one line is drawn"
resized 60 15
wait_for "Esc / Ctrl-C quit"
tm send-keys -t check BSpace BSpace BSpace; tm send-keys -t check -l "hunter22"; tm send-keys -t check Enter
wait_for "choose account"
tm send-keys -t check q
wait_for "finished2"
pane | grep -qF "status2=0" || failed "run 2: the exit status is not 0"
for n in 1 2; do
  [ -s "$work/stderr$n" ] && { failed "run $n: standard error is not empty"; cat "$work/stderr$n" >&2; }
done

if [ -n "$show" ]; then
  echo "--- 60x15, refused ---"; echo "$refused"
  echo "--- 60x15, typing ---"; echo "$small"
  echo "--- 120x40 ---"; echo "$large"
  echo "--- 30x8 ---"; echo "$tiny"
fi
exit $fail
