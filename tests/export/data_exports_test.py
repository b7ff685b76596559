#!/usr/bin/env python3
"""The data exports and the gnuplot scripts with the real tools: numpy loads the .npy and CSV
exports with the values of the sampled, transformed grid and of the complex field; gnuplot renders
every script to a PNG from another working folder; a .npy field gives the very export files of the
field data file it was made from.

usage: data_exports_test.py QBEM_BATCH SAMPLES_DIR   (exit 77 when numpy or gnuplot is missing)
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from checks import check, finish, scratch_folder  # noqa: E402

try:
    import numpy as np
except ImportError:
    print("SKIP: numpy is not installed (tools/setup-deps.sh installs python3-numpy)")
    sys.exit(77)
if shutil.which("gnuplot") is None:
    print("SKIP: gnuplot is not installed (tools/setup-deps.sh installs gnuplot-nox)")
    sys.exit(77)

BATCH, SAMPLES = sys.argv[1], sys.argv[2]


def batch(cwd, *args):
    p = subprocess.run([BATCH, *args], cwd=cwd, capture_output=True, text=True)
    if p.returncode != 0:
        raise SystemExit(f"qbem-batch {' '.join(args)} failed: {p.stderr.strip()}")


def read_field(path):
    """The (re, im) pairs of a field data file as two float64 arrays of shape (n, n)."""
    with open(path) as f:
        items = f.read().replace(",", " ").split()
    n = int(float(items[1]))
    pairs = np.array([float(v) for v in items[2:2 + 2 * n * n]]).reshape(n, n, 2)
    return pairs[:, :, 0], pairs[:, :, 1]


def plot_blocks(script):
    """(first, last) block of every plotted part of a gnuplot script."""
    out = []
    for part in script.split("every :::")[1:]:
        first, last = part.split(" ", 1)[0].split("::")
        out.append((int(first), int(last)))
    return out


with scratch_folder("qbem-data-exports-") as work:
    shutil.copy(os.path.join(SAMPLES, "te11.ex"), work)
    re_, im = read_field(os.path.join(work, "te11.ex"))

    # Normalised amplitude, step 4, one figure: ZData is the amplitude (imaginary part in single
    # precision, as the reader takes it) at every fourth point, divided by its largest value.
    batch(work, "te11.ex", "--figures", "1", "--step", "4", "--data", "data")
    check(not os.path.exists(os.path.join(work, "te11ex.xyb.gp")), "a run without --gnuplot writes no script")
    grid = np.load(os.path.join(work, "data", "te11ex_grid.npy"))
    field = np.load(os.path.join(work, "data", "te11ex_field.npy"))
    amplitude = np.sqrt(re_ * re_ + im.astype(np.float32).astype(np.float64) ** 2)[::4, ::4]
    check(grid.dtype == np.float64 and grid.shape == (16, 16), f"grid.npy is {grid.dtype} {grid.shape}")
    check(np.array_equal(grid, amplitude / amplitude.max()), "grid.npy holds the normalised sampled amplitude")
    check(field.dtype == np.complex128 and field.shape == (61, 61), f"field.npy is {field.dtype} {field.shape}")
    check(np.array_equal(field, re_ + 1j * im), "field.npy holds the complex values of the file")
    rows = np.loadtxt(os.path.join(work, "data", "te11ex_grid.csv"), delimiter=",", skiprows=1)
    check(np.array_equal(rows[:, 4].reshape(16, 16), grid), "grid.csv values equal grid.npy")
    check(np.array_equal(rows[:, 2].reshape(16, 16)[:, 0], np.arange(16) * 4.0), "grid.csv x is GridX")
    rows = np.loadtxt(os.path.join(work, "data", "te11ex_field.csv"), delimiter=",", skiprows=1)
    check(np.array_equal(rows[:, 2] + 1j * rows[:, 3], field.ravel()), "field.csv equals field.npy")

    # A .npy of the same field, complex and real, gives the same export files.
    for name, array, quantity in (("c.npy", re_ + 1j * im, "amplitude"), ("r.npy", re_, "real")):
        for source, folder in (("te11.ex", "from-ex"), (name, "from-npy")):
            os.makedirs(os.path.join(work, folder), exist_ok=True)
            if source.endswith(".npy"):
                np.save(os.path.join(work, folder, name), array)
            else:
                shutil.copy(os.path.join(work, "te11.ex"), os.path.join(work, folder))
            batch(os.path.join(work, folder), source, "--figures", "1", "--quantity", quantity,
                  "--hidden", "--output", "same", "--gnuplot")
        for suffix in (".xyb", ".gpb", ".xyb.gp"):
            with open(os.path.join(work, "from-ex", "same" + suffix), "rb") as a, \
                    open(os.path.join(work, "from-npy", "same" + suffix), "rb") as b:
                check(a.read() == b.read(), f"{name} ({quantity}) gives the same {suffix} as te11.ex")

    # Every kind of XY data file's script renders, from another working folder, covering every record.
    batch(work, "te11.ex", "--figures", "2", "--output", "two", "--gnuplot")
    batch(work, "te11.ex", "--contour-only", "--output", "flat", "--gnuplot")
    elsewhere = os.path.join(work, "elsewhere")
    os.makedirs(elsewhere)
    for xy in ("same.xyb", "two.xyc", "two.xya", "flat.xy"):
        folder = os.path.join(work, "from-ex") if xy.startswith("same") else work
        script = os.path.join(folder, xy + ".gp")
        p = subprocess.run(["gnuplot", script], cwd=elsewhere, capture_output=True, text=True)
        check(p.returncode == 0 and not p.stderr.strip(), f"gnuplot {xy}.gp: {p.stderr.strip()}")
        png = os.path.join(folder, xy + ".png")
        with open(png, "rb") as f:
            check(f.read(8) == b"\x89PNG\r\n\x1a\n", f"{xy}.png is a PNG")
        with open(os.path.join(folder, xy), "rb") as f:
            records = (f.read().count(b"\r\n") - 3) // 3
        with open(script) as f:
            blocks = plot_blocks(f.read())
        check(blocks and blocks[0][0] == 0 and blocks[-1][1] == records - 1 and
              all(b[0] == a[1] + 1 for a, b in zip(blocks, blocks[1:])),
              f"{xy}.gp plots the blocks {blocks} of {records} records")
        check(len(blocks) == {"same.xyb": 3, "two.xyc": 2, "two.xya": 1, "flat.xy": 1}[xy],
              f"{xy}.gp tells apart {len(blocks)} parts")
    check(os.listdir(elsewhere) == [], "gnuplot wrote nothing into the working folder")
finish()
