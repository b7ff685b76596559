#!/usr/bin/env bash
# Installs what is missing and builds Quenby EM in Release into ${QBEM_BUILD_DIR:-build}.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
build=${QBEM_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel
