#!/usr/bin/env bash
# Installs what is missing, builds Quenby EM and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "${QBEM_BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)"
