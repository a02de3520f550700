#!/bin/sh
# Two copies of the real program on one vault, in two detached tmux panes with one private HOME,
# against the standalone fake service, as a new user meets them:
#   1. a first run creates the vault with one account and quits;
#   2. two copies unlock it and wait in the picker; each adds an account there, one after the
#      other; the second one's picker then lists the first one's account too;
#   3. the next start lists all three accounts.
#   4. with a FIFO in the vault's place, the unlock says so at once instead of waiting on it,
#      and Esc ends the program;
#   5. the vault of three is unlocked and then moved away, as a sync tool or a backup script
#      does; an account added from the picker and one added from the session switcher are each
#      refused with the reason on screen, nothing is written at the vault's path, the moved file
#      is left as it was, and the picker still lists the three and the one added this run, tagged
#      "not saved", as the switcher tags both; the file put back, the next add from the switcher
#      writes all three added this run, and the tags go;
#   6. the next start lists all six;
#   7. the vault made a link into a dotfiles folder: a delete from the picker replaces the file
#      there and the link stays; with that file moved away, the next delete is refused, naming
#      where the link leads, and nothing is written.
# Every run ends with status 0, nothing on standard error, and stty -a as before.
# Usage: shared_vault_tmux_check.sh KESTREL FAKE_SERVICE [--show]
set -eu
kestrel=$1
fake=$2
show=${3:-}
work=$(mktemp -d)
socket="vault-shared-$$"
. "$(dirname "$0")/tmux_session.sh"
fail=0
failed() { echo "$1" >&2; fail=1; }

pane() { tm capture-pane -p -t "$1"; }
wait_in() { pane_name=$1 wait_for "$2"; }  # wait_in PANE TEXT
keys() { p=$1; shift; tm send-keys -t "$p" "$@"; }
typed() { tm send-keys -t "$1" -l "$2"; }

# Three tokens, each of its own user; the lists of servers and direct messages are empty.
routes=""
for who in "good 42 tester Test User" "second 43 other Second Self" "third 44 passing Passing Through" \
    "fourth 45 late Late Comer" "fifth 46 last Last One" "sixth 47 extra Extra Hand"; do
  set -- $who
  routes="$routes{\"method\": \"GET\", \"target\": \"/api/v10/users/@me\", \"authorization\": \"$1\",
    \"replies\": [{\"status\": 200, \"json\": {\"id\": \"$2\", \"username\": \"$3\", \"global_name\": \"$4 $5\"}}]},"
done
for list in guilds channels; do
  routes="$routes{\"method\": \"GET\", \"target\": \"/api/v10/users/@me/$list\", \"replies\": [{\"status\": 200, \"json\": []}]},"
done
echo "{\"routes\": [${routes%,}]}" > "$work/routes.json"
"$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" > "$work/fake.out" 2>&1 &
fake_pid=$!
wait_for_file "$work/port"
port=$(cat "$work/port")
mkdir -p "$work/home" "$work/fifo-home/.config/kestrel"
mkfifo "$work/fifo-home/.config/kestrel/vault.json"

tm new-session -d -s vault-a -x 100 -y 32 "sh"
tm new-session -d -s vault-b -x 100 -y 32 "sh"
env_vars="env -u XDG_CONFIG_HOME -u DISCORD_TOKEN SSL_CERT_FILE=$work/ca.pem KESTREL_API_BASE=https://127.0.0.1:$port/api/v10 KESTREL_GATEWAY_HOST=127.0.0.1:1"

start_run() {  # start_run PANE N [HOME]
  keys "$1" "clear" Enter
  # The quotes split the markers, so the echoed command line itself never matches them.
  keys "$1" "stty -a > $work/before$2; $env_vars HOME=${3:-$work/home} $kestrel 2>$work/stderr$2; echo sta''tus$2=\$?; stty -a > $work/after$2; echo fin''ished$2" Enter
}
end_run() {  # end_run PANE N: after the program has been told to quit
  wait_in "$1" "finished$2"
  pane "$1" | grep -qF "status$2=0" || failed "run $2: exit status is not 0"
  [ -s "$work/stderr$2" ] && { failed "run $2: standard error is not empty"; cat "$work/stderr$2" >&2; }
  diff "$work/before$2" "$work/after$2" >&2 || failed "run $2: terminal settings differ after the run"
}
add_account() {  # add_account PANE TOKEN NAME: in an open add-account dialog
  wait_in "$1" "add account"
  typed "$1" "$2"
  keys "$1" Enter
  wait_in "$1" "authenticated as @$3"
  keys "$1" Enter
}
expect_listed() {  # expect_listed PANE RUN NAME...: each name is on the pane
  p=$1; run=$2; shift 2
  for name in "$@"; do
    pane "$p" | grep -qF "$name" || failed "run $run: $name is not listed"
  done
}
unlock() {  # unlock PANE
  wait_in "$1" "unlock vault"
  typed "$1" "hunter22"; keys "$1" Enter
  wait_in "$1" "choose account"
}

# 1. The vault with its first account.
start_run vault-a 1
wait_in vault-a "create vault"
typed vault-a "hunter22"; keys vault-a Tab; typed vault-a "hunter22"; keys vault-a Enter
add_account vault-a good tester
wait_in vault-a "NORMAL"
keys vault-a C-c
end_run vault-a 1

# 2. Two copies, each adding an account from its picker.
start_run vault-a 2
start_run vault-b 3
unlock vault-a
unlock vault-b
keys vault-a a
add_account vault-a second other
wait_in vault-a "choose account"
keys vault-b a
add_account vault-b third passing
wait_in vault-b "choose account"
pane vault-b | grep -qF "Second Self" || failed "the second copy's picker does not list the first copy's account"
picker_b=$(pane vault-b)
keys vault-a q
keys vault-b q
end_run vault-a 2
end_run vault-b 3

# 3. The next start lists all three.
start_run vault-a 4
unlock vault-a
expect_listed vault-a 4 "Test User" "Second Self" "Passing Through"
picker=$(pane vault-a)
keys vault-a q
end_run vault-a 4

# 4. A FIFO in the vault's place is refused at once; Esc then quits.
start_run vault-a 5 "$work/fifo-home"
wait_in vault-a "unlock vault"
typed vault-a "hunter22"; keys vault-a Enter
wait_in vault-a "not a regular file"
fifo_form=$(pane vault-a)
keys vault-a Escape
end_run vault-a 5

# 5. The vault moved away after the unlock.
vault="$work/home/.config/kestrel/vault.json"
start_run vault-a 6
unlock vault-a
mv "$vault" "$work/moved-away.json"
cp "$work/moved-away.json" "$work/moved-copy.json"
keys vault-a a
add_account vault-a fourth late
wait_in vault-a "error · press any key"
pane vault-a | grep -qF "the vault file is gone" || failed "run 6: the picker's add does not say the vault is gone"
gone_box=$(pane vault-a)
keys vault-a x
wait_in vault-a "choose account"
expect_listed vault-a 6 "Test User" "Second Self" "Passing Through" "Late Comer"
pane vault-a | grep -q "Late Comer.*@late  not saved" || failed "run 6: the picker does not tag the account not saved"
[ "$(pane vault-a | grep -c "not saved")" = 1 ] || failed "run 6: the picker tags more than the one account"
picker_after=$(pane vault-a)
keys vault-a Enter
wait_in vault-a "NORMAL"
keys vault-a C-s
wait_in vault-a "switch session"
keys vault-a a
add_account vault-a fifth last
wait_in vault-a "save failed: the vault file is gone"
main_screen=$(pane vault-a)
[ -e "$vault" ] || [ -L "$vault" ] && failed "run 6: something was written at the vault's path"
cmp -s "$work/moved-away.json" "$work/moved-copy.json" || failed "run 6: the moved vault was changed"
keys vault-a C-s
wait_in vault-a "switch session"
[ "$(pane vault-a | grep -c "not saved")" = 2 ] || failed "run 6: the switcher does not tag the two accounts not saved"
switcher_unsaved=$(pane vault-a)
keys vault-a Escape
# Waited for: an Esc with the next key right behind it reads as that key with Alt.
pane_name=vault-a wait_for "switch session" gone
mv "$work/moved-away.json" "$vault"
keys vault-a C-s
wait_in vault-a "switch session"
keys vault-a a
add_account vault-a sixth extra
wait_in vault-a "NORMAL"
keys vault-a C-s
wait_in vault-a "Extra Hand"
pane vault-a | grep -qF "not saved" && failed "run 6: the switcher still tags accounts after the save"
switcher_saved=$(pane vault-a)
keys vault-a Escape
pane_name=vault-a wait_for "switch session" gone
keys vault-a C-c
end_run vault-a 6

# 6. The next start lists all six.
start_run vault-a 7
unlock vault-a
expect_listed vault-a 7 "Test User" "Second Self" "Passing Through" "Late Comer" "Last One" "Extra Hand"
pane vault-a | grep -qF "not saved" && failed "run 7: the picker tags an account not saved"
picker_six=$(pane vault-a)
keys vault-a q
end_run vault-a 7

# 7. The vault kept in a dotfiles folder, linked in.
mkdir "$work/dotfiles"
mv "$vault" "$work/dotfiles/vault.json"
ln -s "$work/dotfiles/vault.json" "$vault"
start_run vault-a 8
unlock vault-a
keys vault-a d
keys vault-a y
pane_name=vault-a wait_for "Test User" gone
pane vault-a | grep -qF "Test User" && failed "run 8: the deleted account is still listed"
pane vault-a | grep -qF "save failed" && failed "run 8: the save through the link failed"
[ -L "$vault" ] || failed "run 8: the link was replaced"
[ "$(readlink "$vault")" = "$work/dotfiles/vault.json" ] || failed "run 8: the link leads elsewhere"
[ "$(ls "$work/dotfiles")" = vault.json ] || failed "run 8: the dotfiles folder holds more than the vault"
mv "$work/dotfiles/vault.json" "$work/dotfiles-moved.json"
cp "$work/dotfiles-moved.json" "$work/dotfiles-copy.json"
keys vault-a d
keys vault-a y
wait_in vault-a "error · press any key"
pane vault-a | tr -d ' \n\342\224\202' | grep -qF "linksto$work/dotfiles/vault.json,wherenothingis" ||
  failed "run 8: the refusal does not say where the link leads"
dangling_box=$(pane vault-a)
keys vault-a x
wait_in vault-a "choose account"
keys vault-a q
end_run vault-a 8
[ -L "$vault" ] || failed "run 8: the dangling link was replaced"
[ -e "$work/dotfiles/vault.json" ] && failed "run 8: something was written where the link leads"
cmp -s "$work/dotfiles-moved.json" "$work/dotfiles-copy.json" || failed "run 8: the moved vault was changed"

if [ -n "$show" ]; then
  echo "--- the second copy's picker after its add ---"; echo "$picker_b"
  echo "--- the next start's picker ---"; echo "$picker"
  echo "--- the unlock over a FIFO ---"; echo "$fifo_form"
  echo "--- the picker's add with the vault moved away ---"; echo "$gone_box"
  echo "--- the picker after it ---"; echo "$picker_after"
  echo "--- the switcher's add with the vault moved away ---"; echo "$main_screen"
  echo "--- the switcher then ---"; echo "$switcher_unsaved"
  echo "--- the switcher after the file came back and an add ---"; echo "$switcher_saved"
  echo "--- the next start's picker ---"; echo "$picker_six"
  echo "--- a delete with the link left dangling ---"; echo "$dangling_box"
fi
exit $fail
