#!/usr/bin/env bash
# Installs what is missing and runs every test twice over: all of them built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the desktop tests against the users'
# build (Release, no sanitizers), where faults the sanitizer build hides, such as a freed menu
# used inside the system's Qt, do crash. The sway end-to-end test (label "compositor") runs in
# the first pass only: that is the one run of the native Wayland paths under the sanitizers,
# and sway on two cores is slow enough to run once. Extra arguments go to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON >/dev/null
cmake --build build-asan
(
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
    export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ctest --test-dir build-asan --output-on-failure -j2 "$@"
)

# The users' build makes only what its desktop tests run, and the benchmarks (built, not run,
# so that they keep up with the code).
cmake -S . -B build-release-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_BENCH=ON >/dev/null
cmake --build build-release-tests --target kv_desktop_tests kv_bench_programs
ctest --test-dir build-release-tests --output-on-failure -j2 -L desktop "$@"
