#!/bin/sh
# Signs the real program in to the standalone fake service as a large or a small account, prints
# its resident memory after sign-in, then reads 20 busy channels of the first server, each from
# its newest message up to its oldest (every page), and prints the memory again. The fake's
# Gateway answers the sign-in with a READY built from the board (every server with its channels
# and members), and the board's pictures are served by the fake as the service's file host.
#   large: 103 servers, 20 channels of 500 messages by 5,000 different users, 46 pictures
#   small: 3 servers, 20 channels of 50 messages by 50 users, no pictures
# Usage: [ACCOUNT=large|small] [PICTURES=N] [DETAIL=1] reading_rss.sh KESTREL FAKE_SERVICE
# PICTURES=N attaches N pictures instead of the account's own number (0 for the text alone).
# DETAIL=1 also lists the resident memory of each mapped file and the largest mappings at each
# point.
set -eu
kestrel=$1
fake=$2
account=${ACCOUNT:-large}
work=$(mktemp -d)
. "$(dirname "$0")/fake_session.sh"

case "$account" in
  large) servers=103 messages=500 users=5000 pictures=46 ;;
  small) servers=3 messages=50 users=50 pictures=0 ;;
  *) echo "ACCOUNT is large or small" >&2; exit 2 ;;
esac
pictures=${PICTURES:-$pictures}
channels=20

# The board: the first server's 20 text channels hold the messages; the others list a few
# channels that are never opened. The pictures go to every channel in turn, each to a message
# spread over the channel's pages, in the sizes photos and screenshots come in.
awk -v servers=$servers -v channels=$channels -v messages=$messages -v users=$users -v pictures=$pictures '
  function channel_list(g, n,   c, out) {
    out = ""
    for (c = 1; c <= n; c++)
      out = out sprintf("%s{\"id\":\"%d\",\"type\":0,\"name\":\"busy-%02d\",\"position\":%d,\"guild_id\":\"%d\"}",
                        (c > 1 ? "," : ""), g * 100 + c, c, c, g)
    return "[" out "]"
  }
  function attachment(c, m,   k, p) {
    for (k = 0; c + k * channels <= pictures; k++)
      if (m == int(messages * (2 * k + 1) / 6)) {
        p = c + k * channels
        return sprintf(",\"attachments\":[{\"filename\":\"picture-%02d.png\",\"width\":%d,\"height\":%d}]",
                       p, (p % 2 ? 1280 : 800), (p % 3 ? 720 : 600))
      }
    return ""
  }
  BEGIN {
    printf "{\"me\":{\"id\":\"42\",\"username\":\"tester\"},\"guilds\":{"
    for (g = 1; g <= servers; g++)
      printf "%s\"%d\":%s", (g > 1 ? "," : ""), 1000 + g, channel_list(1000 + g, (g == 1 ? channels : 6))
    printf "},\"channels\":{"
    n = 0
    for (c = 1; c <= channels; c++) {
      printf "%s\"%d\":[", (c > 1 ? "," : ""), 1001 * 100 + c
      for (m = 1; m <= messages; m++) {
        u = n++ % users
        printf "%s{\"author_id\":\"%d\",\"author_name\":\"member_%d\",\"content\":\"a typical chat line of some length, number %d of channel %d.\"%s}",
               (m > 1 ? "," : ""), 500000 + u, u, m, c, attachment(c, m)
      }
      printf "]"
    }
    print "}}"
  }' > "$work/board.json"

write_routes "$servers"

start_fake --board "$work/board.json" --requests-out "$work/requests"
start_client "Test User"
sleep 2
memory_line "$account account, after sign-in"
[ "${DETAIL:-}" = 1 ] && { resident_by_file; largest_mappings; }

# Into the first server's channels, then each channel in turn: open it (its newest page), and in
# the messages pane move up past the oldest loaded message until every page has come.
tm send-keys -t client j
wait_for "busy-01" 50
tm send-keys -t client l
pages=$(( (messages + 49) / 50 ))  # of 50 messages, as the program asks for them
c=1
while [ $c -le $channels ]; do
  [ $c -gt 1 ] && tm send-keys -t client j
  tm send-keys -t client Enter
  wait_for "of channel $c." 50
  p=0
  while ! tm capture-pane -p -t client | grep -qF "number 1 of channel $c."; do
    p=$((p + 1)); [ $p -gt $((pages * 10)) ] && wait_for "number 1 of channel $c." 0
    tm send-keys -t client -N 55 k
    sleep 0.2
  done
  tm send-keys -t client h
  c=$((c + 1))
done
sleep 2
memory_line "$account account, after reading $channels channels"
echo "pictures fetched: $(grep -c '"target":"/files/' "$work/requests" || true) of $pictures"
[ "${DETAIL:-}" = 1 ] && { resident_by_file; largest_mappings; }
exit 0
