# Shared by the scripts beside it (sourced, not run): starts the standalone fake service with
# its Gateway and the real program in a detached tmux pane signed in against it, and reads the
# program's memory. Callers set `kestrel`, `fake` and `work` (a scratch directory removed on
# exit), call write_routes, and may pass extra fake-service arguments to start_fake.

tm() { tmux -L "$socket" -f /dev/null "$@"; }
socket="perf-$$"
cleanup() {
  tm kill-server 2>/dev/null || true
  [ -n "${fake_pid:-}" ] && kill "$fake_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The account "Test User" with N servers named "Server 1".. (ids 1001..) and no direct messages.
# Usage: write_routes N
write_routes() {
  guilds=$(seq 1 "$1" | awk '{ printf "%s{\"id\": \"%d\", \"name\": \"Server %d\"}", (NR > 1 ? "," : ""), 1000 + $1, $1 }')
  cat > "$work/routes.json" <<JSON
{"routes": [
  {"method": "GET", "target": "/api/v10/users/@me",
   "replies": [{"status": 200, "json": {"id": "42", "username": "tester", "global_name": "Test User"}}]},
  {"method": "GET", "target": "/api/v10/users/@me/guilds", "replies": [{"status": 200, "json": [$guilds]}]},
  {"method": "GET", "target": "/api/v10/users/@me/channels", "replies": [{"status": 200, "json": []}]}]}
JSON
}

# Usage: start_fake [FAKE-SERVICE ARGUMENTS...]
start_fake() {
  "$fake" --port-file "$work/port" --ca-out "$work/ca.pem" --routes "$work/routes.json" \
    --gateway-host-file "$work/gateway" "$@" > "$work/fake.out" 2>&1 &
  fake_pid=$!
  i=0
  while [ ! -s "$work/port" ] || [ ! -s "$work/gateway" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && { echo "fake service did not start" >&2; cat "$work/fake.out" >&2; exit 1; }
    sleep 0.1
  done
}

# The program's authorities as a user's machine offers them: a hashed directory (OpenSSL's
# `<subject hash>.N` names) holding the system's authorities and the fake's, searched only for
# the authority a chain names; SSL_CERT_FILE stays unset.
# Usage: trust_dir — makes $work/certs
trust_dir() {
  certs="$work/certs"
  mkdir -p "$certs"
  system_certs="$(openssl version -d | sed 's/^OPENSSLDIR: "\(.*\)"$/\1/')/certs"
  hex='[0-9a-f]'
  for entry in "$system_certs"/$hex$hex$hex$hex$hex$hex$hex$hex.[0-9]*; do
    [ -e "$entry" ] || continue  # no match leaves the pattern itself
    ln -s "$entry" "$certs/"
  done
  hash=$(openssl x509 -hash -noout -in "$work/ca.pem")
  n=0
  while [ -e "$certs/$hash.$n" ]; do n=$((n + 1)); done
  cp "$work/ca.pem" "$certs/$hash.$n"
}

# Starts the program and waits until the screen shows TEXT (the signed-in user's name); sets pid.
# Usage: start_client TEXT
start_client() {
  mkdir -p "$work/home"
  trust_dir
  tm new-session -d -s client -x 160 -y 48 \
    "exec env -u XDG_CONFIG_HOME -u SSL_CERT_FILE HOME=$work/home SSL_CERT_DIR=$certs KESTREL_API_BASE=https://127.0.0.1:$(cat "$work/port")/api/v10 KESTREL_GATEWAY_HOST=$(cat "$work/gateway") DISCORD_TOKEN=tok $kestrel 2>$work/stderr"
  wait_for "$1" 150
  pid=$(tm list-panes -t client -F '#{pane_pid}')
}

# Usage: wait_for TEXT TENTHS — fails when TEXT is not on the screen within TENTHS tenths of a second.
wait_for() {
  i=0
  while ! tm capture-pane -p -t client | grep -qF -- "$1"; do
    i=$((i + 1)); [ $i -gt "$2" ] && { echo "never showed: $1" >&2; tm capture-pane -p -t client >&2; cat "$work/stderr" >&2; exit 1; }
    sleep 0.1
  done
}

# One line of the process's memory and threads: resident (with its anonymous and file-backed
# parts), proportional share, and the thread count.
memory_line() {
  status=$(grep -E '^(VmRSS|RssAnon|RssFile|Threads)' /proc/"$pid"/status | tr -s ' \t' ' ' | paste -sd ',' -)
  pss=$(awk '/^Pss:/ { print $2 }' /proc/"$pid"/smaps_rollup)
  echo "$1: $status, Pss: $pss kB"
}

# Resident memory by what is mapped: each file (the program, each library) with its code, its
# other pages and the anonymous (written) part of them, then the heap, the stacks and the other
# anonymous mappings; largest first.
resident_by_file() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "" ? "[anon]" : $6); code = ($2 ~ /x/) }
       /^Rss:/ { rss[name] += $2; if (code && name !~ /^\[/) text[name] += $2 }
       /^Anonymous:/ { anon[name] += $2 }
       END { for (n in rss) if (rss[n] > 0)
               printf "%8d kB  code %6d kB  anonymous %6d kB  %s\n", rss[n], text[n], anon[n], n }' /proc/"$pid"/smaps |
    sort -rn
}

# The largest mappings by resident size, for finding where the memory goes.
largest_mappings() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "" ? "[anon]" : $6); range = $1 }
       /^Rss:/ { if ($2 > 0) printf "%8d kB  %s %s\n", $2, range, name }' /proc/"$pid"/smaps |
    sort -rn | head -"${1:-12}"
}
