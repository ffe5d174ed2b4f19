#!/usr/bin/env bash
# The whole test suite again, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/, then a short run of every libFuzzer target on its
# seed corpus. Runnable on its own; .ci/run calls it after scripts/test.sh.
#   JOBS=1 bash scripts/test-asan.sh     build with one job (the default is every core)
#   FUZZ_SECONDS=60 bash scripts/test-asan.sh   longer fuzzing per target (default 10)
#   SUITE=0 FUZZ_SECONDS=300 bash scripts/test-asan.sh   fuzzing only, without the suite
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-10}

bash scripts/deps.sh

START=$(date +%s)
if [ ! -f build-asan/build.ninja ]; then
  # fuzzer-no-link adds the coverage feedback libFuzzer needs to every object; the tests run the
  # same instrumented code. The benchmark is not needed by any test.
  FLAGS="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEBO_BENCH=OFF -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
fi
cmake --build build-asan -j"$JOBS"
echo "test-asan: built in $(( $(date +%s) - START )) s"

export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1"

RUN=()
if [ "$(id -u)" -eq 0 ]; then ISOLATE=(unshare --net --ipc); else ISOLATE=(unshare --user --map-root-user --net --ipc); fi
if "${ISOLATE[@]}" true 2>/dev/null; then
  RUN=("${ISOLATE[@]}" bash -c 'ip link set lo up && exec "$@"' _)
else
  echo "test-asan: no private network namespace available here; running on the host network"
fi

if [ "${SUITE:-1}" = 1 ]; then
  T0=$(date +%s)
  (cd build-asan && "${RUN[@]}" ctest --output-on-failure --timeout 1500 -j"$JOBS")
  echo "test-asan: suite ran in $(( $(date +%s) - T0 )) s"
fi

# Every fuzzer on its seed corpus for a bounded time. New inputs go to a scratch folder, never
# into the repository; a crash leaves its input in build-asan/fuzz/ and fails the run.
T0=$(date +%s)
for fuzzer in build-asan/fuzz/fuzz_*; do
  name=$(basename "$fuzzer" | sed 's/^fuzz_//')
  scratch=$(mktemp -d)
  log=build-asan/fuzz/$name.log
  rc=0
  # The targets on the back end call into the QML engine, which allocates per call and keeps
  # it for its own life: a leak check after every input would cost a hundredfold in speed and
  # find only that. They are checked for leaks once, at exit, like the others.
  perinput=1
  case "$name" in script|command|remote) perinput=0 ;; esac
  (cd build-asan/fuzz && "${RUN[@]}" "$ROOT/$fuzzer" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=4096 \
     -detect_leaks="$perinput" -print_final_stats=1 "$scratch" "$ROOT/tests/fuzz/corpus/$name") >"$log" 2>&1 || rc=$?
  rm -rf "$scratch"
  echo "test-asan: fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') executions in ${FUZZ_SECONDS} s"
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log"
    echo "test-asan: fuzz $name FAILED (input saved in build-asan/fuzz/)"
    exit 1
  fi
done
echo "test-asan: fuzzing took $(( $(date +%s) - T0 )) s; sanitizer stage $(( $(date +%s) - START )) s in all"
