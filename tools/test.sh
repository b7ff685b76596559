#!/usr/bin/env bash
# Builds Quenby EM and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
build=${QBEM_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
