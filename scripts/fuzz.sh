#!/usr/bin/env bash
# Fuzzes every libFuzzer target (or the ones named) of build-asan/ in turn, each for MINUTES on
# its seed corpus, and prints per target the executions, their rate and the coverage reached.
#   bash scripts/fuzz.sh 10                  ten minutes per target
#   bash scripts/fuzz.sh 5 torrent http      five minutes each for these two
#   FUZZ_RUNS=1000000 bash scripts/fuzz.sh 60   stop a target at a million executions (or 60 min)
#   FUZZ_PARALLEL=6 bash scripts/fuzz.sh 10  six targets at a time, where there are cores for them
#   FUZZ_SECONDS=10 bash scripts/fuzz.sh     seconds instead of minutes (the smoke run of
#                                            scripts/test-asan.sh)
#   FUZZ_LEAKS=0 FUZZ_RUNS=1000000 bash scripts/fuzz.sh 120   a long run for memory errors and
#                                            undefined behaviour only, without the leak check: the
#                                            slow unwinder the check needs makes the targets 2 to 50
#                                            times slower (see the README)
# Inputs that add coverage are kept in build-asan/fuzz/work/<name>, so a later run goes on from
# there; the seed corpus in tests/fuzz/corpus/<name> is only read. A crash leaves its input as
# build-asan/fuzz/crash-* and fails the command; once mended, add it to the seed corpus.
# Needs build-asan/ (scripts/test-asan.sh makes it); the targets are brought up to date first.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
MINUTES=${1:-10}
shift || true
SECONDS_EACH=${FUZZ_SECONDS:-$(( MINUTES * 60 ))}
JOBS=${JOBS:-$(nproc)}

if [ ! -f build-asan/build.ninja ]; then
  echo "fuzz: build-asan/ is missing; run scripts/test-asan.sh once first" >&2
  exit 1
fi
TARGETS=("$@")
if [ "${#TARGETS[@]}" -eq 0 ]; then
  TARGETS=($(sed -n 's/^set(ZEBO_FUZZERS \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt))
fi
cmake --build build-asan -j"$JOBS" --target $(printf 'fuzz_%s ' "${TARGETS[@]}") >/dev/null

# Leaks are checked after every input; the suppressions name third-party functions only, so
# every allocation's stack is unwound the slow way (Qt's libraries have no frame pointers).
LEAKS=${FUZZ_LEAKS:-1}
if [ "$LEAKS" = 1 ]; then
  export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0"
else
  export ASAN_OPTIONS="detect_leaks=0"
fi
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1"

# Only loopback: the targets start servers and follow what inputs name.
RUN=()
if [ "$(id -u)" -eq 0 ]; then ISOLATE=(unshare --net --ipc); else ISOLATE=(unshare --user --map-root-user --net --ipc); fi
if "${ISOLATE[@]}" true 2>/dev/null; then
  RUN=("${ISOLATE[@]}" bash -c 'ip link set lo up && exec "$@"' _)
else
  echo "fuzz: no private network namespace available here; running on the host network"
fi

RUNS=()
[ -n "${FUZZ_RUNS:-}" ] && RUNS=(-runs="$FUZZ_RUNS")
# Targets run one after the other unless FUZZ_PARALLEL asks for more at once (each is a single
# process on one core).
PARALLEL=${FUZZ_PARALLEL:-1}

fuzz_one() {
  local name=$1 rc=0
  local work=build-asan/fuzz/work/$name
  mkdir -p "$work"
  (cd build-asan/fuzz && "${RUN[@]}" "$ROOT/build-asan/fuzz/fuzz_$name" -max_total_time="$SECONDS_EACH" \
     "${RUNS[@]}" -rss_limit_mb=4096 -timeout=60 -detect_leaks="$LEAKS" -print_final_stats=1 \
     "$ROOT/$work" "$ROOT/tests/fuzz/corpus/$name") >"build-asan/fuzz/$name.log" 2>&1 || rc=$?
  echo "$rc" >"build-asan/fuzz/$name.rc"
}

for name in "${TARGETS[@]}"; do
  rm -f "build-asan/fuzz/$name.rc"
  while [ "$(jobs -rp | wc -l)" -ge "$PARALLEL" ]; do wait -n || true; done
  fuzz_one "$name" &
done
wait

failed=()
printf '%-10s %12s %8s %7s %7s %8s %6s  %s\n' target executions exec/s cov ft "rss MB" leaks result
for name in "${TARGETS[@]}"; do
  log=build-asan/fuzz/$name.log
  rc=$(cat "build-asan/fuzz/$name.rc" 2>/dev/null || echo 1)
  execs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  rate=$(grep -m1 -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  rss=$(grep -m1 -o 'stat::peak_rss_mb: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  status=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n1 || true)
  cov=$(grep -o 'cov: [0-9]*' <<<"$status" | grep -o '[0-9]*' || true)
  ft=$(grep -o 'ft: [0-9]*' <<<"$status" | grep -o '[0-9]*' || true)
  # libFuzzer gives up the check after each input when the target's memory keeps growing: the
  # run then says so, and only the end of the run is still checked.
  leaks=off
  if [ "$LEAKS" = 1 ]; then
    leaks=on
    if grep -q 'libFuzzer disabled leak detection' "$log"; then leaks=gaveup; fi
  fi
  result=ok
  if [ "$rc" -ne 0 ]; then
    result="FAILED, see $log"
    failed+=("$name")
  fi
  printf '%-10s %12s %8s %7s %7s %8s %6s  %s\n' "$name" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${rss:-?}" "$leaks" "$result"
done
if [ "${#failed[@]}" -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "---- $name"
    grep -v '^#' "build-asan/fuzz/$name.log" | tail -n 60
  done
  echo "fuzz: FAILED: ${failed[*]} (inputs saved in build-asan/fuzz/)"
  exit 1
fi
