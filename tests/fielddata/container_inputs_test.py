#!/usr/bin/env python3
"""HDF5 fields as h5py writes them: complex128, complex64, two real datasets and float64 give the
very export files of a field data file of the same values (complex64 widened to double); the
datasets that are no field, and a NaN, are refused naming the file, the dataset and the reason.

usage: container_inputs_test.py QBEM_BATCH SAMPLES_DIR   (exit 77 when h5py is missing)
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from checks import check, finish  # noqa: E402

try:
    import h5py
    import numpy as np
except ImportError:
    print("SKIP: h5py is not installed (tools/setup-deps.sh installs python3-h5py)")
    sys.exit(77)

BATCH, SAMPLES = sys.argv[1], sys.argv[2]


def batch(cwd, *args):
    return subprocess.run([BATCH, *args], cwd=cwd, capture_output=True, text=True)


def read_field(path):
    with open(path) as f:
        items = f.read().replace(",", " ").split()
    n = int(float(items[1]))
    pairs = np.array([float(v) for v in items[2:2 + 2 * n * n]]).reshape(n, n, 2)
    return pairs[:, :, 0] + 1j * pairs[:, :, 1]


def write_field(path, z):
    """A field data file of exactly these doubles (repr gives the shortest round-trip digits)."""
    n = z.shape[0]
    lines = [f"1, {n}"] + [f"{repr(float(v.real))}, {repr(float(v.imag))}" for v in z.reshape(-1)]
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def outputs(folder, field, *extra):
    """Every file the runs of one input write, by name."""
    os.makedirs(folder)
    for args in (["--figures", "1", "--output", "one"], ["--figures", "2", "--output", "two", "--data", "data"],
                 ["--figures", "2", "--hidden", "--db", "-30", "--quantity", "intensity", "--output", "db"]):
        p = batch(folder, field, *extra, *args)
        check(p.returncode == 0, f"{field} {' '.join(args)}: {p.stderr.strip()}")
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


work = tempfile.mkdtemp(prefix="qbem-containers-")
try:
    z = read_field(os.path.join(SAMPLES, "te11.ex"))
    z = z + 1j * np.roll(z.real, 7, axis=0) * 0.3  # imaginary parts of every kind of value
    cases = {
        "complex128": (z, lambda f: f.create_dataset("fields/ex", data=z), []),
        "complex64": (z.astype(np.complex64).astype(np.complex128),
                      lambda f: f.create_dataset("ex", data=z.astype(np.complex64)), []),
        "two datasets": (z, lambda f: (f.create_dataset("ex_re", data=z.real), f.create_dataset("ex_im", data=z.imag)),
                         ["--re", "/ex_re", "--im", "ex_im"]),
        "float64": (z.real + 0j, lambda f: f.create_dataset("ex", data=z.real), []),
    }
    for name, (values, fill, extra) in cases.items():
        case = os.path.join(work, name.replace(" ", "_"))
        os.makedirs(case)
        write_field(os.path.join(case, "f.ex"), values)
        with h5py.File(os.path.join(case, "f.h5"), "w") as f:
            fill(f)
        expected = outputs(os.path.join(case, "from_field"), "../f.ex")
        got = outputs(os.path.join(case, "from_h5"), "../f.h5", *extra)
        check(sorted(got) == sorted(expected), f"{name}: the same files ({sorted(got)} against {sorted(expected)})")
        for file in expected:
            check(got.get(file) == expected[file], f"{name}: {file} byte for byte")

    # The datasets that are no field, each with its reason.
    with h5py.File(os.path.join(work, "bad.h5"), "w") as f:
        f["cube"] = np.zeros((2, 2, 2))
        f["wide"] = np.zeros((3, 4))
        f["names"] = np.array([b"a", b"b", b"c", b"d"]).reshape(2, 2)
        f["complex"] = np.zeros((3, 3), complex)
        f["nan"] = np.array([[1.0, 2.0], [np.nan, np.nan]])
        f.create_group("group")
    with h5py.File(os.path.join(work, "several.h5"), "w") as f:
        f["a/ex"] = z
        f["b/ey"] = z.real
    with h5py.File(os.path.join(work, "none.h5"), "w") as f:
        f["line"] = np.zeros(5)
    refused = [
        ("bad.h5:/cube", [], 'HDF5 file "bad.h5", dataset "/cube" is 3-D (2 x 2 x 2): a field is a square 2-D dataset'),
        ("bad.h5:wide", [], 'HDF5 file "bad.h5", dataset "wide" is 3 x 4: a field is a square grid'),
        ("bad.h5:/names", [], 'HDF5 file "bad.h5", dataset "/names" holds strings: a field is read from complex'),
        ("bad.h5:/missing", [], 'HDF5 file "bad.h5" has no dataset "/missing" (its 2-D datasets: "/complex" (3 x 3)'),
        ("bad.h5:/group", [], 'HDF5 file "bad.h5" has no dataset "/group"'),
        ("bad.h5:/missing/deeper", [], 'has no dataset "/missing/deeper"'),
        ("bad.h5:/nan", [], 'HDF5 file "bad.h5", dataset "/nan" holds NaN, which is not a number, at [1, 0], grid point (2, 1)'),
        ("bad.h5", ["--re", "/complex", "--im", "/wide"], 'dataset "/complex" is complex: the real and the imaginary part'),
        ("several.h5", [], 'HDF5 file "several.h5" holds 2 2-D datasets; name one as several.h5:NAME: "/a/ex" (61 x 61), "/b/ey" (61 x 61)'),
        ("none.h5", [], 'HDF5 file "none.h5" holds no 2-D dataset of numbers'),
        ("f.ex:/x", [], ""),  # no container extension: the whole text is the file's name
    ]
    shutil.copy(os.path.join(SAMPLES, "te11.ex"), os.path.join(work, "f.ex"))
    for field, extra, message in refused:
        p = batch(work, field, *extra, "--no-write")
        check(p.returncode == 1, f"{field}: exit {p.returncode}")
        check(message in p.stderr and p.stderr.count("\n") == 1, f"{field}: {p.stderr.strip()!r} says {message!r}")
    # The two parts are one shape, and a dataset of several fields is run once it is named.
    p = batch(work, "several.h5:/a/ex", "--no-write")
    check(p.returncode == 0, f"several.h5:/a/ex: {p.stderr.strip()}")
finally:
    shutil.rmtree(work)

finish()
