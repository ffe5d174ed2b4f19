#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite with CTest. The suite runs
# in a private network namespace (only a loopback interface, brought up) and a private IPC
# namespace whenever the kernel allows it, so no test traffic can leave the machine and the
# single-instance guard of a running ZEBO is not disturbed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh

cd build
CTEST=(ctest --output-on-failure --timeout 900 -j"$(nproc)")

if [ "$(id -u)" -eq 0 ]; then ISOLATE=(unshare --net --ipc); else ISOLATE=(unshare --user --map-root-user --net --ipc); fi

if "${ISOLATE[@]}" true 2>/dev/null; then
  echo "test: running in a private network namespace (loopback only)"
  exec "${ISOLATE[@]}" bash -c 'ip link set lo up && exec "$@"' _ "${CTEST[@]}"
else
  echo "test: no private network namespace available here; running on the host network (tests address loopback only)"
  exec "${CTEST[@]}"
fi
