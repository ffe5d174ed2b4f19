#!/usr/bin/env bash
# Installs what is missing, builds, and runs ZEBO against its embedded local default: the local
# publisher (tools/publisher) serving sample content on 127.0.0.1, with a demo profile of its
# own under demo/ (never the user's real settings or data).
#
# With a display, ZEBO opens normally and the publisher stops when ZEBO is closed. Without one,
# ZEBO runs under Xvfb, picks the first programme's newest episode with "바로보기" as a person
# would, saves screenshots of the start-up overlay, the catalogue, the programme and the playing
# episode into demo/screenshots/, and everything stops by itself.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/deps.sh
bash scripts/build.sh

DEMO="$ROOT/demo"
CONTENT="$DEMO/content"
PROFILE="$DEMO/profile"
SHOTS="$DEMO/screenshots"
PORT=${ZEBO_DEMO_PORT:-8080}
HEADLESS=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then HEADLESS=1; fi
# Unattended, every run starts as a first run: an episode left in the cache or a position left
# in the history by the last run would change what is measured.
if [ "$HEADLESS" = 1 ]; then rm -rf "$PROFILE"; fi
mkdir -p "$PROFILE/config/NORL" "$PROFILE/data" "$PROFILE/movies" "$SHOTS"

# Sample content made before the episodes had release names cannot be found through 검색: made anew.
if [ -f "$CONTENT/catalogue.json" ] && grep -q -- '-latest\.' "$CONTENT/catalogue.json"; then
  rm -rf "$CONTENT"
fi
if [ ! -f "$CONTENT/catalogue.json" ]; then
  echo "run: generating sample content (a minute or two, once)"
  ./build/zebo-publisher --generate "$CONTENT"
fi

# The demo profile points every outside address at the publisher and keeps the swarm local.
CONF="$PROFILE/config/NORL/ZEBO.conf"
touch "$CONF"
ini_set() { # section key value: set one key of the INI settings file
  local section=$1 key=$2 value=$3
  if ! grep -q "^\[$section\]" "$CONF"; then printf '\n[%s]\n' "$section" >> "$CONF"; fi
  if awk -v s="[$section]" -v k="$key" '$0==s{f=1;next} /^\[/{f=0} f && index($0,k"=")==1{found=1} END{exit !found}' "$CONF"; then
    awk -v s="[$section]" -v k="$key" -v v="$value" '$0==s{f=1;print;next} /^\[/{f=0} f && index($0,k"=")==1{print k"="v;next} {print}' "$CONF" > "$CONF.tmp" && mv "$CONF.tmp" "$CONF"
  else
    awk -v s="[$section]" -v k="$key" -v v="$value" '{print} $0==s{print k"="v}' "$CONF" > "$CONF.tmp" && mv "$CONF.tmp" "$CONF"
  fi
}
ini_set deployment dataServer "http://127.0.0.1:$PORT"
ini_set deployment searchBase "http://127.0.0.1:$PORT"
# No tracker and no peer dialling in: the seeder is found through the publisher's DHT node, as
# on the internet (its address is set below, once the publisher is up).
ini_set deployment trackers ""
ini_set deployment localSwarm true
ini_set deployment listenInterfaces "127.0.0.1:7078"
ini_set deployment upnp false
ini_set deployment natpmp false
ini_set deployment lsd false
ini_set deployment broadcastAddress "127.255.255.255"
if ! grep -q '^cacheLocation=' "$CONF"; then ini_set General cacheLocation "$PROFILE/movies"; fi

export XDG_CONFIG_HOME="$PROFILE/config" XDG_DATA_HOME="$PROFILE/data"

PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Unattended, the swarm is slower (1 MiB/s), so the waiting for data a jump ahead causes is on
# screen long enough to be photographed.
RATE=3145728
if [ "$HEADLESS" = 1 ]; then RATE=1048576; fi

rm -f "$DEMO/publisher.ready"
./build/zebo-publisher --content "$CONTENT" --port "$PORT" --upload-rate "$RATE" \
  --message "로컬 데모 서버에 연결되었습니다" --upgrade "${ZEBO_DEMO_UPGRADE:-1.0}" --ready-file "$DEMO/publisher.ready" &
PIDS+=($!)
for _ in $(seq 1 300); do [ -f "$DEMO/publisher.ready" ] && break; sleep 0.2; done
[ -f "$DEMO/publisher.ready" ] || { echo "run: the publisher did not start"; exit 1; }
DHT_NODE=$(sed -n 2p "$DEMO/publisher.ready")
ini_set deployment dhtRouters "$DHT_NODE"
echo "run: publisher at http://127.0.0.1:$PORT, DHT node at $DHT_NODE"

if [ "$HEADLESS" = 0 ]; then
  ./build/zebo
  exit 0
fi

# No display: a private X server, screenshots, and a clean stop. The help tour would cover the
# catalogue in the screenshot, so it counts as seen.
ini_set General showHelp 0
DISPLAY_NUM=99
while [ -e "/tmp/.X11-unix/X$DISPLAY_NUM" ]; do DISPLAY_NUM=$((DISPLAY_NUM + 1)); done
Xvfb ":$DISPLAY_NUM" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
export DISPLAY=":$DISPLAY_NUM"
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUM" ] && break; sleep 0.1; done

shot() { ffmpeg -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 "$SHOTS/$1.png"; }
LOG="$PROFILE/data/NORL/ZEBO/zebo.log"
# Seconds since the epoch of the first log line after byte offset $2 that matches $1, waiting
# up to $3 seconds for it; nothing when it does not come.
log_time() {
  local pattern=$1 offset=$2 limit=$3 line
  for _ in $(seq 1 $((limit * 20))); do
    line=$(tail -c +"$((offset + 1))" "$LOG" 2>/dev/null | grep -m1 -- "$pattern" || true)
    if [ -n "$line" ]; then date -d "${line%% *}" +%s.%N; return 0; fi
    sleep 0.05
  done
}
log_size() { stat -c %s "$LOG" 2>/dev/null || echo 0; }
# A step that did not happen is said, and the run ends with a failure once it is over.
FAILED=0
missed() { echo "run: $*"; FAILED=1; }
# The screen position of a point of the slider (fraction $1 of its width): the window's place on
# the screen, and the slider's place in the window as the window logs it once its bar settles.
slider_point() {
  local fraction=$1 line wx wy
  line=$(grep "SLIDER:" "$LOG" 2>/dev/null | tail -1 | sed 's/.*SLIDER: //')
  [ -n "$line" ] || return 1
  eval "$(xdotool search --name '^ZEBO$' getwindowgeometry --shell 2>/dev/null | grep -E '^(X|Y)=' | sed 's/^/W/')"
  [ -n "${WX:-}" ] || return 1
  read -r sx sy sw sh <<<"$line"
  echo "$((WX + sx + sw * fraction / 100)) $((WY + sy + sh / 2))"
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

./build/zebo &
ZEBO=$!
PIDS+=($ZEBO)
sleep 1.5
shot startup
PROGRAMS="$PROFILE/data/NORL/ZEBO/program"
for _ in $(seq 1 120); do
  n=$(find "$PROGRAMS" -maxdepth 1 -type f ! -name p.data 2>/dev/null | wc -l)
  [ "$n" -gt 0 ] && break
  sleep 0.5
done
sleep 4
shot catalogue
# Then as a person would: the first programme, its newest episode, "바로보기" (watch now). The
# window opens at 960x540 in the middle of the 1280x800 screen.
xdotool mousemove 640 216 click 1
sleep 2
shot programme
OFFSET=$(log_size)
CLICK=$(date +%s.%N)
xdotool mousemove 1053 612 click 1
PICTURE=$(log_time "FIRST PICTURE AT" "$OFFSET" 120)
DIALLED=$(log_time "PEER DIALLED" "$OFFSET" 1)
if [ -n "$DIALLED" ]; then
  printf 'run: the seeder found through the DHT %.2f s after the click on 바로보기\n' \
    "$(awk -v a="$DIALLED" -v b="$CLICK" 'BEGIN { print a - b }')"
fi
if [ -n "$PICTURE" ]; then
  FIRST=$(awk -v a="$PICTURE" -v b="$CLICK" 'BEGIN { print a - b }')
  printf 'run: first picture %.2f s after the click on 바로보기 (swarm capped at %d KiB/s)\n' "$FIRST" $((RATE / 1024))
else
  missed "no picture within 120 s of the click on 바로보기"
fi
HISTORY="$PROFILE/data/NORL/ZEBO/history/play.log"
for _ in $(seq 1 120); do [ -s "$HISTORY" ] && break; sleep 0.5; done
sleep 3
shot episode
# A jump ahead to 80 % of the slider, where nothing is downloaded yet: the page says it waits.
OFFSET=$(log_size)
if POINT=$(slider_point 80); then
  # shellcheck disable=SC2086
  xdotool mousemove $POINT click 1
  if [ -n "$(log_time "PHASE: 데이터를 받는" "$OFFSET" 20)" ]; then
    shot buffering
    echo "run: waiting for data after the jump ahead shown (buffering.png)"
  else
    missed "no waiting shown after the jump ahead"
  fi
else
  missed "the window did not say where its slider is: no jump ahead"
fi
log_time "PHASE: -" "$OFFSET" 30 >/dev/null
sleep 6
kill -TERM "$ZEBO"
wait "$ZEBO" || true
STORED=$(tail -1 "$HISTORY" | cut -f6)

# A second start reopens the episode where it was left, paused.
OFFSET=$(log_size)
./build/zebo &
ZEBO=$!
PIDS+=($ZEBO)
RESUMED=$(log_time "FIRST PICTURE AT" "$OFFSET" 120)
if [ -n "$RESUMED" ]; then
  sleep 1
  shot resumed
  AT=$(tail -c +"$((OFFSET + 1))" "$LOG" | grep -m1 "FIRST PICTURE AT" | sed 's/.*AT \(-\?[0-9]*\) ms.*/\1/')
  echo "run: after a restart the picture is back at ${AT} ms (position logged at exit: ${STORED} ms)"
  if [ -z "$AT" ] || [ -z "$STORED" ] || [ "$(( AT > STORED ? AT - STORED : STORED - AT ))" -gt 3000 ]; then
    missed "the picture did not reopen where it was left"
  fi
else
  missed "after a restart the episode did not reopen"
fi
# Idle: the 찾기 (search) tab open, the episode paused; the window should not keep drawing.
xdotool mousemove 560 146 click 1
sleep 3
shot idle-search
T0=$(cpu_ticks "$ZEBO"); sleep 10; T1=$(cpu_ticks "$ZEBO")
printf 'run: idle CPU on the 찾기 tab: %.1f %% of a core over 10 s\n' \
  "$(awk -v t="$((T1 - T0))" -v hz="$(getconf CLK_TCK)" 'BEGIN { print t * 100 / hz / 10 }')"
kill -TERM "$ZEBO"
wait "$ZEBO" || true

echo "run: catalogue of $(find "$PROGRAMS" -maxdepth 1 -type f ! -name p.data | wc -l) programmes loaded"
if [ -s "$HISTORY" ]; then
  echo "run: watched $(cut -f1,2 "$HISTORY" | tail -1 | tr '\t' ' ') while it downloaded"
else
  missed "the episode did not start playing"
fi
echo "run: screenshots in $SHOTS:"
ls -1 "$SHOTS"
exit "$FAILED"
