#!/usr/bin/env bash
# Two ZEBO instances as two hosts of one LAN: each in a network and IPC namespace of its own,
# joined by a veth pair whose subnet carries the broadcast. The sender (remote channel "송신 1")
# picks an episode in its window; the receiver ("수신 1") gets the datagram and plays it.
# The publisher runs on the receiver's host. Nothing leaves the namespaces made here.
# Exit 77 (skipped) where the machine cannot make namespaces.
set -uo pipefail
BUILD=$(cd "$1" && pwd)
SHOTS="$BUILD/screenshots"
mkdir -p "$SHOTS"

[ "$(id -u)" -eq 0 ] || { echo "two_hosts: needs root for network namespaces"; exit 77; }
for tool in unshare nsenter ip xdotool Xvfb ffmpeg; do
  command -v "$tool" >/dev/null || { echo "two_hosts: $tool missing"; exit 77; }
done

WORK=$(mktemp -d)
PIDS=()
VA="zva$$"; VB="zvb$$"
cleanup() {
  # Last started first: the programs go before their X servers and namespaces.
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    pkill -TERM -P "${PIDS[$i]}" 2>/dev/null
    kill "${PIDS[$i]}" 2>/dev/null
    wait "${PIDS[$i]}" 2>/dev/null
  done
  ip link del "$VA" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# The two hosts: a process holding a network and an IPC namespace each.
unshare --net --ipc sleep 900 & A=$!; PIDS+=($A)
unshare --net --ipc sleep 900 & B=$!; PIDS+=($B)
sleep 0.5
onA() { nsenter -t "$A" -n -i "$@"; }
onB() { nsenter -t "$B" -n -i "$@"; }
ip link add "$VA" type veth peer name "$VB" || { echo "two_hosts: no veth here"; exit 77; }
ip link set "$VA" netns "$A"
ip link set "$VB" netns "$B"
onA ip link set lo up; onA ip addr add 10.199.0.1/24 brd 10.199.0.255 dev "$VA"; onA ip link set "$VA" up
onB ip link set lo up; onB ip addr add 10.199.0.2/24 brd 10.199.0.255 dev "$VB"; onB ip link set "$VB" up

echo "two_hosts: making sample content"
"$BUILD/zebo-publisher" --generate "$WORK/content" --video-seconds 8 >/dev/null || exit 1
onB "$BUILD/zebo-publisher" --content "$WORK/content" --host 10.199.0.2 --port 8080 \
  --peer 10.199.0.2:7078 --peer 10.199.0.1:7078 --ready-file "$WORK/ready" >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 1 100); do [ -f "$WORK/ready" ] && break; sleep 0.2; done
[ -f "$WORK/ready" ] || { echo "two_hosts: publisher did not start"; exit 1; }

# The receiver shares its address with the publisher's seeder, a swarm on one address: without
# localSwarm a connection to itself, learnt through the seeder's DHT node, gets that address
# banned, and the seeder with it.
profile() { # host channel channel-index [paired sender]
  local dir="$WORK/$1"
  mkdir -p "$dir/config/NORL" "$dir/data" "$dir/movies"
  cat > "$dir/config/NORL/ZEBO.conf" <<CONF
[General]
cacheLocation=$dir/movies
remoteChannel=$2
remoteChannelIndex=$3
remotePaired=${4:-}
showHelp=0

[deployment]
dataServer=http://10.199.0.2:8080
searchBase=http://10.199.0.2:8080
dhtRouters=
localSwarm=true
listenInterfaces=0.0.0.0:7078
broadcastAddress=10.199.0.255
upnp=false
natpmp=false
lsd=false
CONF
}
profile sender 1 4
# The user paired the sender on the receiver's screen in an earlier run.
profile receiver -1 1 10.199.0.1

display() { local n=$1; while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done; echo "$n"; }
DA=$(display 70); Xvfb ":$DA" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & PIDS+=($!)
sleep 0.5
DB=$(display $((DA + 1))); Xvfb ":$DB" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & PIDS+=($!)
sleep 1

start() { # host display
  local dir="$WORK/$1"
  # A runtime folder of this run's own: an instance left over from another run, on a display
  # of the same number, must not take the start over as a second start.
  mkdir -p "$dir/tmp"
  TMPDIR="$dir/tmp" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" DISPLAY=":$2" QT_QPA_PLATFORM=xcb \
    exec "$BUILD/zebo" >/dev/null 2>&1
}
onB bash -c "$(declare -f start); WORK='$WORK' BUILD='$BUILD' start receiver $DB" & PIDS+=($!)
onA bash -c "$(declare -f start); WORK='$WORK' BUILD='$BUILD' start sender $DA" & PIDS+=($!)

# Both have the catalogue once their programme files are written.
for host in sender receiver; do
  for _ in $(seq 1 120); do
    [ "$(ls "$WORK/$host/data/NORL/ZEBO/program" 2>/dev/null | wc -l)" -gt 3 ] && break
    sleep 0.5
  done
done

shot() { ffmpeg -loglevel error -y -f x11grab -video_size 1280x800 -i ":$1" -frames:v 1 "$SHOTS/$2.png"; }
# The window (960x540, opened in the middle of the 1280x800 screen) as 48x27 grey levels, one a line.
frame() {
  ffmpeg -loglevel error -f x11grab -video_size 960x540 -i ":$1+160,130" -frames:v 1 \
    -vf scale=48:27 -pix_fmt gray -f rawvideo - | od -An -v -tu1 | tr -s ' ' '\n' | sed '/^$/d'
}
# "changed mean": how many of the 1296 points differ by more than 16 levels between two frames,
# and the mean grey level of the second.
compare() { paste "$1" "$2" | awk '{d = $1 - $2; if (d < 0) d = -d; if (d > 16) c++; s += $2} END {print c + 0, int(s / NR)}'; }
# Waits until the window shows the same picture twice in a row, 0.3 s apart: the overlay has
# gone and the page has finished moving. Gives up after about 30 s.
settle() {
  frame "$1" > "$WORK/settle.a"
  for _ in $(seq 1 100); do
    sleep 0.3
    frame "$1" > "$WORK/settle.b"
    read -r changed _ < <(compare "$WORK/settle.a" "$WORK/settle.b")
    [ "$changed" -eq 0 ] && return 0
    mv "$WORK/settle.b" "$WORK/settle.a"
  done
  return 1
}

settle "$DA" || { echo "two_hosts: FAILED - the sender's window never came to rest"; exit 1; }
shot "$DA" two-hosts-sender-start
frame "$DA" > "$WORK/browse"

# On the sender: the first programme of the browse page, then, once the programme page shows,
# its watch-now button.
DISPLAY=":$DA" xdotool mousemove 640 216 click 1
for _ in $(seq 1 100); do
  frame "$DA" > "$WORK/now"
  read -r changed _ < <(compare "$WORK/browse" "$WORK/now")
  [ "$changed" -gt 100 ] && break
  sleep 0.3
done
settle "$DA" || { echo "two_hosts: FAILED - the programme page never came to rest"; exit 1; }
shot "$DA" two-hosts-sender-programme
DISPLAY=":$DA" xdotool mousemove 1053 612 click 1

PLAYLOG="$WORK/receiver/data/NORL/ZEBO/history/play.log"
for _ in $(seq 1 180); do
  [ -s "$PLAYLOG" ] && break
  sleep 0.5
done
if [ ! -s "$PLAYLOG" ]; then
  echo "two_hosts: FAILED - the receiver played nothing"
  exit 1
fi
# The play log is written before the player is asked: the receiver plays once its window shows
# a bright picture (the overlays are black) that keeps changing (a paused or stuck picture does
# not), twice in a row.
playing=0
frame "$DB" > "$WORK/play.a"
for _ in $(seq 1 120); do
  sleep 0.5
  frame "$DB" > "$WORK/play.b"
  read -r changed mean < <(compare "$WORK/play.a" "$WORK/play.b")
  if [ "$changed" -ge 10 ] && [ "$mean" -gt 40 ]; then playing=$((playing + 1)); else playing=0; fi
  [ "$playing" -ge 2 ] && break
  mv "$WORK/play.b" "$WORK/play.a"
done
shot "$DB" two-hosts-receiver-playing
shot "$DA" two-hosts-sender-after
if [ "$playing" -lt 2 ]; then
  echo "two_hosts: FAILED - the receiver's window shows no moving picture (last: $changed points changed, mean $mean)"
  exit 1
fi
if [ -s "$WORK/sender/data/NORL/ZEBO/history/play.log" ]; then
  echo "two_hosts: FAILED - the sender played locally"
  exit 1
fi
echo "two_hosts: the receiver plays $(cut -f1,2 "$PLAYLOG" | head -1)"
echo "1 passed, 0 failed"
