#!/usr/bin/env bash
# The comparison job done with gnuplot: one field data file to one 800 x 800 PNG holding the
# contour map (upper half) and the hidden-line wireframe (lower half) of the normalised amplitude.
#
#   gnuplot_job.sh FIELD_FILE OUT.png [WORK_DIR]
#
# Step 1, an awk pass: read the field data file as a stream of number items (commas, blanks and line
# ends all separate items), skip item 1, take the grid size N from item 2, form the amplitude
# sqrt(re^2 + im^2) of the N x N pairs that follow (i outer, j inner), normalise by the maximum and
# write gnuplot's matrix format (one line of N values per i).
# Step 2, gnuplot: `set contour` map and `set hidden3d` wireframe of that matrix into one PNG.
set -euo pipefail
field=$1
png=$2
work=${3:-$(dirname "$png")}
grid="$work/gnuplot_grid.dat"

awk -v out="$grid" '
BEGIN { FS = "[ \t\r,]+"; k = 0; n = 0; pairs = 0; need = 1; zmax = -1e300 }
{
  for (f = 1; f <= NF; f++) {
    if ($f == "") continue
    k++
    if (k == 1) continue
    if (k == 2) { n = $f + 0; need = n * n; continue }
    if ((k % 2) == 1) { re = $f + 0; continue }
    im = $f + 0
    a = sqrt(re * re + im * im)
    z[pairs++] = a
    if (a > zmax) zmax = a
    if (pairs >= need) exit
  }
}
END {
  if (n < 2 || pairs < need) {
    printf "gnuplot_job: %s: expected %d pairs, found %d\n", FILENAME, n * n, pairs > "/dev/stderr"
    exit 1
  }
  if (zmax == 0) zmax = 1
  for (i = 0; i < n; i++) {
    line = ""
    for (j = 0; j < n; j++) line = line sprintf("%.6g ", z[i * n + j] / zmax)
    print line > out
  }
}' "$field"

if gnuplot -e 'set terminal pngcairo' </dev/null >/dev/null 2>&1; then term=pngcairo; else term=png; fi
gnuplot <<GP
set terminal $term size 800,800
set output '$png'
unset key
set multiplot layout 2,1
# Contour map, seen from the top, levels 0, 0.1, ..., 1.
set view map
set size ratio -1
unset surface
set contour base
set cntrparam levels incremental 0, 0.1, 1
splot '$grid' matrix with lines linecolor rgb '#ff00ff'
# Wireframe with hidden-line removal, azimuth 225 and elevation 45.
set surface
unset contour
set view 45, 225, 1, 0.6
set xyplane 0
set hidden3d
splot '$grid' matrix with lines linecolor rgb '#0000ff'
unset multiplot
GP
