#!/usr/bin/env bash
# The whole test suite again, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/, then a short run of every libFuzzer target on its
# seed corpus. Runnable on its own; .ci/run calls it after scripts/test.sh.
#   JOBS=1 bash scripts/test-asan.sh     build with one job (the default is every core)
#   FUZZ_SECONDS=60 bash scripts/test-asan.sh   longer fuzzing per target (default 10)
#   SUITE=0 FUZZ_SECONDS=300 bash scripts/test-asan.sh   fuzzing only, without the suite
# Longer fuzzing runs: scripts/fuzz.sh MINUTES.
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

# Leaks are checked in every test and every process the tests start. The suppressions name
# third-party functions only (tests/sanitizers/lsan.supp), so every allocation's stack is unwound
# the slow way, as Qt's libraries have no frame pointers; twelve frames reach from the
# allocation to the function named, and cost a third of the default thirty. The preloaded
# library keeps the GL driver's frames nameable and its shader code out of the unwinder's way
# (tests/sanitizers/nodlclose.cpp). scripts/fuzz.sh sets its own options.
clang++ -shared -fPIC -O2 -o build-asan/libnodlclose.so tests/sanitizers/nodlclose.cpp
export LD_PRELOAD="$ROOT/build-asan/libnodlclose.so${LD_PRELOAD:+:$LD_PRELOAD}"
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=12"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
# A test function may take longer than QtTest's five minutes here (a 20,000-programme catalogue).
export QTEST_FUNCTION_TIMEOUT=1500000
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

# Every fuzzer on its seed corpus for a bounded time (scripts/fuzz.sh; a crash fails the run).
T0=$(date +%s)
FUZZ_SECONDS="$FUZZ_SECONDS" JOBS="$JOBS" bash scripts/fuzz.sh
echo "test-asan: fuzzing took $(( $(date +%s) - T0 )) s; sanitizer stage $(( $(date +%s) - START )) s in all"
