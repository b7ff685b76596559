#!/usr/bin/env python3
"""The gnuplot script draws the contour map in the colours its figure window draws it: gnuplot
renders the script of the map's XY data file to a PNG, qbem-batch paints the window's picture of
the same run, and in both the levels below 0 are green, those above 0 magenta and level 0 is not
seen. The two pictures are compared cell by cell over the map's frame (the box around its green and
magenta pixels, a 24 x 24 grid of cells): every cell holding a colour in one picture has that colour
in the other within one cell, and the frames have the same proportions.

usage: gnuplot_colours_test.py QBEM_BATCH QBEM_GENFIELD   (exit 77 when numpy, PIL or gnuplot is missing)
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from checks import check, finish, scratch_folder  # noqa: E402

try:
    import numpy as np
    from PIL import Image
except ImportError as missing:
    print(f"SKIP: {missing.name} is not installed (tools/setup-deps.sh installs python3-numpy and python3-pil)")
    sys.exit(77)
if shutil.which("gnuplot") is None:
    print("SKIP: gnuplot is not installed (tools/setup-deps.sh installs gnuplot-nox)")
    sys.exit(77)

BATCH, GENFIELD = (os.path.abspath(path) for path in sys.argv[1:3])
CELLS = 24


def run(cwd, *args):
    p = subprocess.run(list(args), cwd=cwd, capture_output=True, text=True)
    if p.returncode != 0 or (args[0] == "gnuplot" and p.stderr.strip()):
        raise SystemExit(f"{' '.join(args)} failed: {p.stderr.strip()}")


def colour_classes(png):
    """Pixels whose colour is clearly green or magenta (an antialiased edge on white or grey still
    counts; black text, grey ground and blue wireframe do not)."""
    rgb = np.asarray(Image.open(png).convert("RGB")).astype(int)
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    margin = 60
    return {
        "green": (g - r > margin) & (g - b > margin),
        "magenta": (r - g > margin) & (b - g > margin),
    }


def map_cells(png):
    """Per colour, the cells of the map's frame that hold it, and the frame's width / height."""
    classes = colour_classes(png)
    ys, xs = np.nonzero(classes["green"] | classes["magenta"])
    if xs.size == 0:
        return None, 0
    x0, x1, y0, y1 = xs.min(), xs.max() + 1, ys.min(), ys.max() + 1
    cells = {}
    for name, pixels in classes.items():
        ys, xs = np.nonzero(pixels)
        grid = np.zeros((CELLS, CELLS), bool)
        u = np.minimum(((xs - x0) * CELLS) // (x1 - x0), CELLS - 1)
        v = np.minimum(((ys - y0) * CELLS) // (y1 - y0), CELLS - 1)
        grid[v, u] = True
        cells[name] = grid
    return cells, (x1 - x0) / (y1 - y0)


def near(grid):
    """The cells within one cell (across, up or diagonally) of a cell of `grid`."""
    out = grid.copy()
    out[1:] |= grid[:-1]
    out[:-1] |= grid[1:]
    wide = out.copy()
    wide[:, 1:] |= out[:, :-1]
    wide[:, :-1] |= out[:, 1:]
    return wide


with scratch_folder("qbem-gnuplot-colours-") as work:
    for points in (61, 101, 129, 201):
        folder = os.path.join(work, str(points))
        os.makedirs(folder)
        # TE11's Ex at a phase of 30 degrees: a real part of both signs with a zero line between.
        run(folder, GENFIELD, "--mode", "TE11", "--component", "ex", "--points", str(points), "--out", "f.ex")
        for figures, xy in (("1", "o.xyb"), ("2", "o.xyc"), ("2 --contour-only", "o.xy")):
            for quantity in ("amplitude", "real"):
                case = f"{points} points, {figures} figures, {quantity}"
                for stale in os.listdir(folder):
                    if stale != "f.ex":
                        path = os.path.join(folder, stale)
                        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
                run(folder, BATCH, "f.ex", "--gnuplot", "--output", "o", "--png", "pictures", "--quantity", quantity,
                    "--figures", *figures.split())
                run(folder, "gnuplot", xy + ".gp")
                window_picture = os.path.join(folder, "pictures",
                                              "o-single.png" if figures == "1" else "o-double.png")
                script_cells, script_shape = map_cells(os.path.join(folder, xy + ".png"))
                window_cells, window_shape = map_cells(window_picture)
                if script_cells is None or window_cells is None:
                    check(False, f"{case}: a picture without its map")
                    continue
                check(abs(script_shape / window_shape - 1) < 0.05,
                      f"{case}: the map's frame is {script_shape:.3f} wide for its height in the script's "
                      f"picture, {window_shape:.3f} in the window's")
                for name in ("green", "magenta"):
                    only_script = script_cells[name] & ~near(window_cells[name])
                    only_window = window_cells[name] & ~near(script_cells[name])
                    check(not only_script.any() and not only_window.any(),
                          f"{case}: {name} in {only_script.sum()} cells of the script's picture and "
                          f"{only_window.sum()} of the window's that the other leaves {name}-free")
                # The amplitude has no level below 0, so its green is the frame's; the real part's
                # levels below 0 add a good deal of green to it.
                green = script_cells["green"].sum()
                if quantity == "amplitude":
                    frame_green = green
                else:
                    check(green > frame_green + CELLS, f"{case}: {green} green cells, the frame alone {frame_green}")
finish()
