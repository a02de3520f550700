#!/bin/sh
# Signs the real program in to the standalone fake service with one server whose channel holds
# a few short messages and one of 10 MiB, opens the channel, and prints the program's memory
# before, with the message drawn, after the terminal is made narrower (its rows made again),
# and after another channel is shown.
# Usage: long_message_rss.sh KESTREL FAKE_SERVICE
set -eu
kestrel=$1
fake=$2
work=$(mktemp -d)
. "$(dirname "$0")/fake_session.sh"

# The long message: words and line breaks, as pasted prose, 10 MiB in all.
awk 'BEGIN {
  printf "{\"me\":{\"id\":\"42\",\"username\":\"tester\"},\"guilds\":{\"1001\":["
  printf "{\"id\":\"100101\",\"type\":0,\"name\":\"long\",\"position\":1,\"guild_id\":\"1001\"},"
  printf "{\"id\":\"100102\",\"type\":0,\"name\":\"short\",\"position\":2,\"guild_id\":\"1001\"}]},"
  printf "\"channels\":{\"100101\":[{\"author_id\":\"7\",\"author_name\":\"writer\",\"content\":\"first short line\"},"
  printf "{\"author_id\":\"8\",\"author_name\":\"paster\",\"content\":\""
  n = 0
  for (i = 0; n < 10485760; i++) { w = "lorem ipsum dolor sit amet " i (i % 97 == 96 ? "\\n" : " "); printf "%s", w; n += length(w) }
  printf "the end of it\"},{\"author_id\":\"7\",\"author_name\":\"writer\",\"content\":\"last short line\"}],"
  printf "\"100102\":[{\"author_id\":\"7\",\"author_name\":\"writer\",\"content\":\"elsewhere\"}]}}\n"
}' > "$work/board.json"

write_routes 1
start_fake --board "$work/board.json"
start_client "Test User"
memory_line "signed in"
tm send-keys -t client j
wait_for "# long" 50
tm send-keys -t client l Enter
wait_for "last short line" 300
sleep 1
memory_line "10 MiB message drawn"
tm resize-window -t client -x 140 -y 48
sleep 2
memory_line "narrower by 20 columns"
tm send-keys -t client Escape h j Enter
wait_for "elsewhere" 100
sleep 1
memory_line "another channel shown"
tm capture-pane -p -t client | head -5
