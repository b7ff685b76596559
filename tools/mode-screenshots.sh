#!/usr/bin/env bash
# Writes the screenshots of the Mode window (TE11 with E and H, TM01's E with arrows by colour) and
# of Compare With... (a TE11 field against one whose polarisation is turned by 20 degrees) into
# docs/. The fields are made with qbem-genfield in a scratch folder. Renders through a virtual X
# server (xvfb-run) when there is one, else offscreen.
#
#   bash tools/mode-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QBEM_BUILD_DIR:-build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target qbem-mode-screenshots qbem-genfield --parallel "${QBEM_BUILD_JOBS:-6}"
mkdir -p docs
fields=$(mktemp -d)
trap 'rm -rf "$fields"' EXIT
"$build/qbem-genfield" --mode TE11 --component all --points 101 --out "$fields/te11" > /dev/null
"$build/qbem-genfield" --mode TM01 --component all --points 101 --out "$fields/tm01" > /dev/null
"$build/qbem-genfield" --mode TE11 --component ex --points 101 --rotation 20 --out "$fields/te11-turned.ex"
shots=("$build/src/ui/qbem-mode-screenshots" docs "$fields/te11" "$fields/tm01" "$fields/te11-turned.ex")
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "${shots[@]}"
else
  QT_QPA_PLATFORM=offscreen "${shots[@]}"
fi
