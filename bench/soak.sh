#!/usr/bin/env bash
# The soak: 1000 Overview runs in one process on a sample with hidden lines (one figure, Write
# checked, so the export files are written each time), failing when the resident set grows by more
# than a few MB between the first run and the last, or keeps growing once the first tenth of the
# runs is done (bench/soak/soak.cpp says why the first runs may grow). Not part of the test suite.
#
#   bench/soak.sh [RUNS] [MAX_GROWTH_MB]      defaults 1000 and 8
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QBEM_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target qbem-soak --parallel "${QBEM_BUILD_JOBS:-6}"
"$build/bench/qbem-soak" --runs "${1:-1000}" --max-growth-mb "${2:-8}"
