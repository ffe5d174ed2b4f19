#!/usr/bin/env bash
# Installs what is missing, builds, and starts ZEBO. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display; starting ZEBO under Xvfb"
  exec xvfb-run -a -s "-screen 0 1280x720x24" ./build/zebo
fi
exec ./build/zebo
