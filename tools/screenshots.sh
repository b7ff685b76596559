#!/usr/bin/env bash
# Writes screenshots of the viewer's windows into docs/ for a bundled sample field file: the main
# window, then the one-, two- and six-figure windows after an Overview run in each figure mode, and
# the two-figure window of a "2D Contour" run with every view option on and of a "3D View" run with
# Hidden Line and the wireframe coloured by height; then a 201 x 201 TE11 field
# (made with qbem-genfield) shown whole, the same view turned by a drag, and the readout of the
# grid point under the pointer on the figure window's own status line, also in the one-figure window;
# and six figures with a colour bar beside each map.
# Builds what is missing first. Renders offscreen (no display needed); set QBEM_SCREENSHOT_X11=1
# to render through a virtual X server (xvfb-run) instead.
#
#   bash tools/screenshots.sh [FIELD_FILE]     (default: samples/te11.ex)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QBEM_BUILD_DIR:-build}
sample=${1:-samples/te11.ex}
if [ ! -f "$sample" ]; then
  echo "screenshots: the field file $sample is not there" >&2
  exit 1
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target qbem-screenshots qbem-genfield --parallel "${QBEM_BUILD_JOBS:-6}"
mkdir -p docs
# The big field's name shows in the figure windows' labels, so it is made under a fixed name
# beside the bundled samples (and removed after), never under a temporary folder's random name.
big=samples/te11-201.ex
if [ -e "$big" ]; then
  echo "screenshots: $big is in the way; the shots make it and remove it after" >&2
  exit 1
fi
trap 'rm -f "$big"' EXIT
"$build/qbem-genfield" --mode TE11 --component ex --points 201 --out "$big"
if [ "${QBEM_SCREENSHOT_X11:-0}" = 1 ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$build/src/ui/qbem-screenshots" docs "$sample" "$big"
else
  QT_QPA_PLATFORM=offscreen "$build/src/ui/qbem-screenshots" docs "$sample" "$big"
fi
