#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer on the bundled samples. Without a display
# it runs the headless batch on a bundled parameter file instead and says where the files went.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
build=$(realpath "${QBEM_BUILD_DIR:-build}")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/src/ui/qbem" ]; then
  exec "$build/src/ui/qbem"
fi
echo "No display found (or the viewer was not built): running the headless batch instead."
out=$(mktemp -d /tmp/qbem-run.XXXXXX)
cp samples/*.plc samples/*.e? samples/*.h? "$out"/ 2>/dev/null || true
if [ -x "$build/qbem-batch" ] && ls "$out"/*.plc >/dev/null 2>&1; then
  for plc in "$out"/*.plc; do
    (cd "$out" && "$build/qbem-batch" "$(basename "$plc")" --png "$out")
  done
  echo "Export files and pictures written to $out:"
  ls -l "$out"
else
  echo "The batch runner or the bundled parameter file is not there yet."
fi
