#!/bin/sh
# A voice call in the real program, in a detached tmux pane, against the standalone fake service
# with its Gateway and voice server on loopback. ALSA gets devices of its own plug-ins (capture
# of zeros, playback to /dev/null) through a private HOME, so the call's audio starts.
#   server: on a voice channel, Enter opens the call popup and joins; both participants and the
#           connected state show; m mutes and m unmutes (speaking frames 1, 0, 1 reach the voice
#           server, and the Gateway hears self_mute); Esc hangs up (the Gateway hears the leave).
#   direct: the same call from a direct message with /call: the ring is posted once with the
#           body {"recipients":null}.
# Then Ctrl-c: status 0, nothing on standard error, stty -a unchanged.
# Usage: call_tmux_check.sh KESTREL FAKE_SERVICE [--show]
set -eu
kestrel=$1
fake=$2
show=${3:-}
work=$(mktemp -d)
socket="kestrel-call-$$"
. "$(dirname "$0")/tmux_session.sh"
fail() {
  echo "$1" >&2
  tm capture-pane -p -t check >&2 || true
  echo "--- fake service ---" >&2; cat "$work/fake.out" >&2
  exit 1
}

# Polls until the fake service has printed N lines matching PATTERN.
wait_lines() {
  i=0
  while [ "$(grep -c -- "$2" "$work/fake.out" || true)" -lt "$1" ]; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "the fake never printed $1 lines of $2"
    sleep 0.1
  done
}

cat > "$work/routes.json" <<'JSON'
{"routes": [
  {"method": "GET", "target": "/api/v10/users/@me",
   "replies": [{"status": 200, "json": {"id": "42", "username": "tester", "global_name": "Test User"}}]},
  {"method": "GET", "target": "/api/v10/users/@me/guilds", "replies": [{"status": 200, "json": [{"id": "2", "name": "Home"}]}]},
  {"method": "GET", "target": "/api/v10/users/@me/channels",
   "replies": [{"status": 200, "json": [{"id": "30", "type": 1, "recipients": [{"id": "77", "username": "echo"}]}]}]},
  {"method": "POST", "target": "/api/v10/channels/30/call/ring", "replies": [{"status": 204}]}]}
JSON
cat > "$work/board.json" <<'JSON'
{"me": {"id": "42", "username": "tester"},
 "guilds": {"2": [{"id": "20", "type": 0, "name": "general", "guild_id": "2"},
                  {"id": "21", "type": 2, "name": "Lounge", "guild_id": "2"}]},
 "channels": {"20": [], "21": [], "30": []}}
JSON
mkdir -p "$work/home"
cat > "$work/home/.asoundrc" <<'ALSA'
pcm.!default {
  type asym
  playback.pcm { type plug slave { pcm { type file slave.pcm { type null } file "/dev/null" format "raw" } format S16_LE rate 48000 channels 2 } }
  capture.pcm { type plug slave { pcm { type file slave.pcm { type null } file "/dev/null" infile "/dev/zero" format "raw" } format S16_LE rate 48000 channels 2 } }
}
ALSA

"$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" --board "$work/board.json" \
  --requests-out "$work/requests" --gateway-host-file "$work/gateway" --voice-host-file "$work/voice" \
  > "$work/fake.out" 2>&1 &
fake_pid=$!
wait_for_file "$work/port"

tm new-session -d -s check -x 120 -y 36 "sh"
tm set-option -t check remain-on-exit on >/dev/null
cat > "$work/launch" <<LAUNCH
exec env -u XDG_CONFIG_HOME HOME=$work/home SSL_CERT_FILE=$work/ca.pem \
  KESTREL_API_BASE=https://127.0.0.1:$(cat "$work/port")/api/v10 KESTREL_GATEWAY_HOST=$(cat "$work/gateway") \
  KESTREL_VOICE_HOST=$(cat "$work/voice") DISCORD_TOKEN=tok $kestrel
LAUNCH
# The quotes split the markers, so the echoed command line itself never matches them.
tm send-keys -t check "stty -a > $work/before; sh $work/launch 2>$work/stderr; echo sta''tus=\$?; stty -a > $work/after; echo fin''ished" Enter
# The status line's "gateway ready" may be replaced at once: the fake's word is surer.
wait_for "Test User"
wait_for "Home"  # the server list comes after the user: a key before it moves nothing
wait_lines 1 '^gateway: identify'

# A voice channel of a server.
tm send-keys -t check j Enter
wait_for "Lounge"
tm send-keys -t check j Enter
wait_for "voice · Lounge · connected (2)"
wait_for "echo"
wait_for "in this voice channel"
wait_for "🎤 live"
server_call=$(tm capture-pane -p -t check)
wait_lines 1 '^voice: .*"speaking":1'
tm send-keys -t check m
wait_for "🎤✗ muted"
wait_lines 1 '^voice: .*"speaking":0'
wait_lines 1 '^gateway: .*"self_mute":true'
tm send-keys -t check m
wait_for "🎤 live"
wait_lines 2 '^voice: .*"speaking":1'
speaking=$(grep -o '^voice: .*"op":5' "$work/fake.out" | grep -o '"speaking":[01]' | tr -d '\n')
[ "$speaking" = '"speaking":1"speaking":0"speaking":1' ] || fail "speaking frames: $speaking"
tm send-keys -t check Escape
wait_for "voice · Lounge" gone
wait_lines 1 '^gateway: .*"channel_id":null'

# A direct message: back to the server list, up to Direct Messages, into the message, /call.
tm send-keys -t check h k Enter
wait_for "@ echo"
tm send-keys -t check Enter
wait_for "Message @ echo"
tm send-keys -t check i /call Enter
wait_for "call · echo · connected"
direct_call=$(tm capture-pane -p -t check)
wait_lines 1 '^gateway: .*"channel_id":"30"'
tm send-keys -t check Escape
wait_for "call · echo" gone
wait_lines 2 '^gateway: .*"channel_id":null'
rings=$(grep -c '"target":"/api/v10/channels/30/call/ring"' "$work/requests" || true)
[ "$rings" -eq 1 ] || fail "the ring was posted $rings times"
grep -F '"target":"/api/v10/channels/30/call/ring"' "$work/requests" | grep -qF '"body":"{\"recipients\":null}"' ||
  fail "the ring's body is not {\"recipients\":null}: $(grep -F call/ring "$work/requests")"

tm send-keys -t check C-c
wait_for "finished"
after_exit=$(tm capture-pane -p -t check)
status=0
echo "$after_exit" | grep -qF "status=0" || { echo "exit status is not 0" >&2; status=1; }
[ -s "$work/stderr" ] && { echo "standard error is not empty" >&2; cat "$work/stderr" >&2; status=1; }
diff "$work/before" "$work/after" >&2 || { echo "terminal settings differ after the run" >&2; status=1; }
if [ -n "$show" ]; then
  echo "--- server call ---"; echo "$server_call"
  echo "--- direct call ---"; echo "$direct_call"
  echo "--- fake service ---"; cat "$work/fake.out"
fi
exit $status
