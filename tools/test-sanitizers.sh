#!/usr/bin/env bash
# Builds the core and its tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them.
# The Qt viewer is left out: the sanitizers are for our own code.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
build=${QBEM_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBEM_SANITIZE=ON \
  -DQBEM_BUILD_UI=OFF -DQBEM_BUILD_BENCH=OFF
cmake --build "$build" --parallel
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
