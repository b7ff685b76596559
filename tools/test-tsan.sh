#!/usr/bin/env bash
# Builds the core, qbem-batch and their tests with ThreadSanitizer and runs them: every kept
# thread, the XY data file's pipeline and the later writings under the race detector. The Qt
# viewer is left out: the detector is for our own code.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
build=${QBEM_TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBEM_TSAN=ON \
  -DQBEM_BUILD_UI=OFF -DQBEM_BUILD_BENCH=OFF
cmake --build "$build" --parallel
# A forked child of a test starts threads of its own, which is what the fork tests are about.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:die_after_fork=0:second_deadlock_stack=1}
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
