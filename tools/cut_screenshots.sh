#!/usr/bin/env bash
# Writes the screenshots of the cut tool and the phase into docs/: the Cut window with two cuts
# beside the two-figure window of TE21's Hz (docs/cut-window.png), that window at three phases
# of the cycle (docs/phases-te21.png), and the phase angle of a circularly polarised TE11 Hz
# (docs/phase-angle-te11.png). Renders through a virtual X server (xvfb-run) when there is one,
# else offscreen.
#
#   bash tools/cut_screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QBEM_BUILD_DIR:-build}
cmake --build "$build" --target qbem-cut-screenshots qbem-genfield --parallel "${QBEM_BUILD_JOBS:-6}"
mkdir -p docs
# The field's name shows in the window's labels: a fixed name beside the samples, removed after.
field=samples/te21-shots.hz
turning=samples/te11-turning-shots.hz
for made in "$field" "$turning"; do
  if [ -e "$made" ]; then
    echo "cut_screenshots: $made is in the way; the shots make it and remove it after" >&2
    exit 1
  fi
done
scratch=$(mktemp -d)
trap 'rm -f "$field" "$turning"; rm -rf "$scratch"' EXIT
"$build/qbem-genfield" --mode TE21 --component hz --points 61 --out "$field"
# TE11 and TE11 turned by 90 degrees a quarter cycle later: a polarisation that turns about the
# axis, whose phase angle winds once round the centre. Pair k of the sum is (re1 - im2, im1 + re2).
"$build/qbem-genfield" --mode TE11 --component hz --points 61 --phase 0 --out "$scratch/a.hz"
"$build/qbem-genfield" --mode TE11 --component hz --points 61 --phase 0 --rotation 90 --out "$scratch/b.hz"
paste -d, "$scratch/a.hz" "$scratch/b.hz" |
  awk -F, 'NR == 1 { print $1 "," $2; next } { printf "%.9g,%.9g\r\n", $1 - $4, $2 + $3 }' >"$turning"
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1600x1024x24 -dpi 96" "$build/src/ui/qbem-cut-screenshots" docs "$field" "$turning"
else
  QT_QPA_PLATFORM=offscreen "$build/src/ui/qbem-cut-screenshots" docs "$field" "$turning"
fi
