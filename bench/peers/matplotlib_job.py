#!/usr/bin/python3
"""The comparison job done with matplotlib: one field data file to one 800 x 800 PNG holding the
contour map (upper half) and the wireframe (lower half) of the normalised amplitude.

    matplotlib_job.py FIELD_FILE OUT.png

The field data file is a stream of number items separated by commas, blanks or line ends: item 1 is
not used, item 2 is the grid size N, then N x N pairs (real, imaginary), i outer and j inner.
plot_wireframe draws every grid line (rstride = cstride = 1) and hides none of them.
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def main(field_path, png_path):
    with open(field_path, "r") as f:
        items = np.fromstring(f.read().replace(",", " "), sep=" ")
    n = int(items[1])
    pairs = items[2 : 2 + 2 * n * n]
    if pairs.size < 2 * n * n:
        sys.exit(f"matplotlib_job: {field_path}: expected {n * n} pairs, found {pairs.size // 2}")
    pairs = pairs.reshape(n, n, 2)
    z = np.hypot(pairs[..., 0], pairs[..., 1])
    z /= z.max()
    x, y = np.meshgrid(np.arange(n), np.arange(n), indexing="ij")

    fig = plt.figure(figsize=(8, 8), dpi=100)
    top = fig.add_subplot(2, 1, 1)
    top.contour(x, y, z, levels=np.linspace(0.0, 1.0, 11), colors="#ff00ff", linewidths=0.5)
    top.set_aspect("equal")
    bottom = fig.add_subplot(2, 1, 2, projection="3d")
    bottom.plot_wireframe(x, y, z, rstride=1, cstride=1, color="#0000ff", linewidth=0.3)
    bottom.view_init(elev=45, azim=225)
    bottom.set_box_aspect((1, 1, 0.4))
    fig.savefig(png_path)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: matplotlib_job.py FIELD_FILE OUT.png")
    main(sys.argv[1], sys.argv[2])
