#!/usr/bin/env bash
# Writes the screenshots of the cut tool and the phase into docs/: the Cut window with two cuts
# beside the two-figure window of TE21's Hz (docs/cut-window.png), and that window at three phases
# of the cycle (docs/phases-te21.png). Renders through a virtual X server (xvfb-run) when there is
# one, else offscreen.
#
#   bash tools/cut_screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QBEM_BUILD_DIR:-build}
cmake --build "$build" --target qbem-cut-screenshots qbem-genfield --parallel "${QBEM_BUILD_JOBS:-6}"
mkdir -p docs
# The field's name shows in the window's labels: a fixed name beside the samples, removed after.
field=samples/te21-shots.hz
if [ -e "$field" ]; then
  echo "cut_screenshots: $field is in the way; the shots make it and remove it after" >&2
  exit 1
fi
trap 'rm -f "$field"' EXIT
"$build/qbem-genfield" --mode TE21 --component hz --points 61 --out "$field"
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1600x1024x24 -dpi 96" "$build/src/ui/qbem-cut-screenshots" docs "$field"
else
  QT_QPA_PLATFORM=offscreen "$build/src/ui/qbem-cut-screenshots" docs "$field"
fi
