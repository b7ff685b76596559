#!/usr/bin/env python3
"""Cross-check qbem-batch against the reference pipeline (qbem_reference.py).

Every case writes one field data file and one parameter file into a folder of its own, runs
qbem-batch and the reference on them in two sibling folders, and compares what they wrote:

  - the same export files, by name;
  - XY data files: the three header lines byte for byte, then the same number of segment records
    in the same order, every coordinate equal within a relative 1e-12 (relative to the larger
    magnitude, and to 1 for values below 1: picture coordinates are of the order of the grid, so
    a residue of 1e-17 against 0 is the same point); the point lines of qbem-batch must also keep
    the print-zone layout (y at column 15, or at the next 14-column zone after an x text that
    fills its zone) and every line must end in CR LF;
  - GraphP parameter files: line by line, byte for byte;
  - cases that must be refused: both exit non-zero and neither leaves a file behind.

One line per case: "PASS name", or "FAIL name: " and the first difference (file, record, values).
The default is the fast subset that CTest runs; --full runs the whole table.
"""

import argparse
import concurrent.futures
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SAMPLES = os.path.join(REPO, "samples")
REFERENCE = os.path.join(HERE, "qbem_reference.py")

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, HERE)
import qbem_reference as ref  # noqa: E402

REL_TOL = 1e-12

# ----------------------------------------------------------------------------------------------
# Small generated fields: (name, size, function (i, j) -> (re, im)), i and j from 1.


def _peak(i, j):
    return (2.0 if (i, j) == (3, 3) else 0.0), 0.0


def _saddle(i, j):
    # Whole values, so many corners lie exactly on a contour level.
    return float((i - 5) * (j - 5)), float(i - j)


def _constant(i, j):
    return 0.5, 0.0


def _tiny(i, j):
    # Values near 1e-200: the product of two corner deltas underflows to 0.
    return ((i + 2 * j) % 5 - 2) * 1e-200 + 0.5e-200, 0.0


def _wave(i, j):
    x = (i - 5.5) / 4.5
    y = (j - 5.5) / 4.5
    return (math.cos(2.1 * x) * math.sin(1.7 * y + 0.3), 0.25 * x * y - 0.1)


def _ridge(i, j):
    return 1.0 + 0.5 * math.sin(0.9 * i) + 0.25 * j, 0.3 * math.cos(0.7 * j)


def _huge(i, j):
    return 1e10 * (1 + i * j % 7), 3e9 * (i - j)


def _negative(i, j):
    return -1.0 - 0.1 * i - 0.05 * j * j, 0.0


def _huge_negative(i, j):
    return -3e10 - 1e9 * ((i * 3 + j) % 4), 0.0


def _checker(i, j):
    # Every cell a saddle whose crossings at level 0 are equally far apart (the tie).
    return float((-1) ** (i + j)), 0.0


def _scatter(i, j):
    # Deterministic pseudo-random values: saddles that go either way.
    v = (i * 7919 + j * 104729 + i * j * 31) % 1000
    return v / 500.0 - 1.0, ((i * 31 + j * 17) % 100) / 100.0


def _wave64(i, j):
    return math.sin(0.2 * i) * math.cos(0.15 * j), 0.1 * math.sin(0.05 * i * j)


GENERATED = {
    "huge6": (6, _huge),
    "checker6": (6, _checker),
    "scatter12": (12, _scatter),
    "hugeneg5": (5, _huge_negative),
    "negative6": (6, _negative),
    "wave64": (64, _wave64),
    "wave65": (65, _wave64),
    "peak5": (5, _peak),
    "saddle9": (9, _saddle),
    "constant5": (5, _constant),
    "tiny6": (6, _tiny),
    "wave10": (10, _wave),
    "ridge7": (7, _ridge),
}


def write_generated(name, path):
    base, _, variant = name.partition("-")
    loose = variant == "loose"
    n, fn = GENERATED[base]
    lines = [f"{n},{n}"]
    for i in range(1, n + 1):
        for j in range(1, n + 1):
            re_v, im_v = fn(i, j)
            if loose:
                # Blanks in place of commas, empty lines, an exponent with a capital E and a sign.
                lines.append(f"  {re_v:+.17E}   {im_v!r}")
                if j % 3 == 0:
                    lines.append("")
            else:
                lines.append(f"{re_v!r},{im_v!r}")
    if variant == "trailing":
        lines.append("End of the field data, 2 words and numbers after it")
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    return n


# ----------------------------------------------------------------------------------------------
# Cases

QUANTITY = {"amp": 3, "real": 4, "imag": 5, "int": 6}
FIGURE = {"one": (0, 0, 1), "two": (1, 0, 0), "six": (0, 1, 0), "none": (0, 0, 0)}
DIMENSION = {"3d": (1, 0), "2d": (0, 1), "none": (0, 0)}


class Case:
    def __init__(self, name, field, subset=False, expect="files", note="", **settings):
        self.name = name
        self.field = field
        self.subset = subset
        self.expect = expect
        self.note = note
        self.s = dict(q="amp", norm=1, db=0, cutoff=0, step=2, hf=10, az=225, el=45, ci=0.1,
                      hidden=0, fig="one", dim="3d", write=1, data=None, legend_x="",
                      legend_y="", stem="run", f12=None, f14=None, fields=None)
        for k, v in settings.items():
            if k not in self.s:
                raise KeyError(f"{name}: unknown setting {k}")
            self.s[k] = v


def plc_line(s, field_path, data):
    """The one line of a parameter file with the case's settings (field layout of a saved file)."""
    f2, f6, f1 = FIGURE[s["fig"]]
    d3, d2 = DIMENSION[s["dim"]]
    q = [1 if QUANTITY[s["q"]] == k else 0 for k in (3, 4, 5, 6)]
    num = ref.number_text
    step = s["step"]
    fields = [
        str(f2), str(f6), *map(str, q),
        f'"{field_path}"', f'"{s["stem"]}"', '"run.plc"', '""',
        num(data), num(data if s["f12"] is None else s["f12"]), num(step),
        str(ref.round_half_even(step) if s["f14"] is None else s["f14"]),
        num(s["norm"]), num(s["db"]), num(s["cutoff"]), num(s["hf"]), num(s["az"]), num(s["el"]),
        num(s["ci"]), f'"{s["hidden"]}"', f'"{s["legend_y"]}"', f'"{s["legend_x"]}"',
        "1", "1", "0", "0", str(d3), str(d2), str(f1), str(s["write"]),
    ]
    for k, text in (s["fields"] or {}).items():
        fields[k - 1] = text
    assert len(fields) == 32
    return ",".join(fields) + "\r\n"


def nice_interval(lo, hi, parts=8):
    span = hi - lo
    if not span > 0:
        return 1.0
    raw = span / parts
    mag = 10 ** math.floor(math.log10(raw))
    for m in (1, 2, 2.5, 5, 10):
        if m * mag >= raw:
            return m * mag
    return 10 * mag


SAMPLE_FILES = ["te11.ex", "te11.ey", "tm01.ez", "te21.hz"]


def auto_interval(field, q, norm, db, cutoff):
    """A contour interval that gives a handful of levels for the quantity and transformation."""
    if db == 1:
        return 10.0
    if norm == 1:
        return 0.1
    path = os.path.join(SAMPLES, field)
    items = [v for v, _, _ in ref.field_items(path)][2:]
    re_v, im_v = items[0::2], items[1::2]
    if q == "amp":
        vals = [math.hypot(a, b) for a, b in zip(re_v, im_v)]
    elif q == "int":
        vals = [a * a + b * b for a, b in zip(re_v, im_v)]
    elif q == "real":
        vals = re_v
    else:
        vals = im_v
    return nice_interval(min(vals), max(vals))


def build_cases():
    cases = []
    add = cases.append

    # Every sample, quantity and transformation: one figure, step 2, the default view.
    for field in SAMPLE_FILES:
        for q in QUANTITY:
            for norm, db in ((0, 0), (1, 0), (0, 1), (1, 1)):
                if field == "te11.ey" and q == "real" and norm == 1:
                    continue  # its largest real part is a 5e-14 residue: normalising blows it up
                cutoff = 40 if db else 0
                ci = auto_interval(field, q, norm, db, cutoff)
                subset = field == "te11.ex" and q in ("amp", "int") or \
                    field == "te21.hz" and q == "real" and (norm, db) == (1, 1)
                add(Case(f"{field}-{q}-n{norm}d{db}", field, subset=subset, q=q, norm=norm,
                         db=db, cutoff=cutoff, ci=ci))

    # Steps and figure modes, with and without hidden lines.
    for step in (1, 2, 3, 2.5):
        for fig, dim in (("one", "3d"), ("two", "3d"), ("two", "2d")):
            add(Case(f"step{step}-{fig}-{dim}", "tm01.ez", subset=step in (3, 2.5),
                     step=step, fig=fig, dim=dim, legend_x="Radius x", legend_y="Field Y"))
        hidden_step = step if step != 1 else 2
        add(Case(f"step{step}-hidden-one", "te11.ex", subset=step == 3, step=step, hidden=1,
                 hf=40 if step == 1 else 10))
        add(Case(f"step{step}-hidden-two", "te21.hz", subset=step == 2.5, step=hidden_step,
                 hidden=1, fig="two", dim="3d"))
    add(Case("step1-hidden-full", "te11.ex", step=1, hidden=1))
    for field, az, el, fig in (("te11.ey", 30, 20, "two"), ("tm01.ez", 300, 60, "one"),
                               ("te21.hz", 225, 45, "two")):
        add(Case(f"step1-hidden-{field}-{az}-{el}", field, step=1, hidden=1, az=az, el=el,
                 fig=fig, hf=20))

    # Views and height factors.
    for az, el in ((225, 45), (180, 90), (30, 20), (300, 60)):
        for hf in (1, 10, 40):
            for hidden in (0, 1):
                fig = "two" if (hf + hidden) % 2 else "one"
                add(Case(f"view{az}-{el}-hf{hf}-h{hidden}-{fig}", "te21.hz",
                         subset=(hf == 10 and hidden == 1) or (az, el, hf) == (180, 90, 1),
                         az=az, el=el, hf=hf, hidden=hidden, step=3 if hidden else 2, fig=fig,
                         q="amp"))
    for az, el in ((0, 30), (90, 30), (180, 30), (270, 45), (180, 89.9), (540, 90), (225, 0)):
        add(Case(f"view{az}-{el}-hidden", "tm01.ez", az=az, el=el, hidden=1, step=3, hf=10))

    # Small generated fields.
    add(Case("peak5-hidden-one", "peak5", subset=True, norm=0, hf=1, az=225, el=20, hidden=1,
             step=1, ci=0.5))
    add(Case("peak5-hidden-two", "peak5", subset=True, norm=0, hf=1, az=225, el=20, hidden=1,
             step=1, ci=0.5, fig="two"))
    add(Case("peak5-plain-top", "peak5", norm=0, hf=5, az=180, el=90, step=1, ci=0.25,
             fig="two", dim="2d"))
    add(Case("saddle9-levels-on-corners", "saddle9", subset=True, q="real", norm=0, ci=1, step=1,
             hf=1))
    add(Case("saddle9-two-3d", "saddle9", q="real", norm=0, ci=2, step=1, hf=1, fig="two"))
    add(Case("saddle9-hidden", "saddle9", subset=True, q="real", norm=0, ci=4, step=1, hf=0.5,
             hidden=1, az=30, el=20))
    add(Case("saddle9-step2.5", "saddle9", q="imag", norm=0, ci=1, step=2.5, hf=1))
    add(Case("constant5-frame-only", "constant5", subset=True, norm=0, ci=0.1, step=1))
    add(Case("constant5-normalised-two", "constant5", norm=1, ci=0.1, step=1, fig="two"))
    add(Case("constant5-hidden", "constant5", subset=True, norm=0, ci=0.1, step=1, hidden=1))
    add(Case("checker6-saddle-ties", "checker6", subset=True, q="real", norm=0, ci=0.5, step=1,
             hf=1, fig="two"))
    add(Case("scatter12-saddles", "scatter12", subset=True, q="real", norm=0, ci=0.25, step=1,
             hf=2))
    add(Case("scatter12-saddles-hidden", "scatter12", q="amp", norm=1, ci=0.1, step=1, hf=5,
             hidden=1, az=30, el=20, fig="two"))
    add(Case("constant5-two-2d-nothing-written", "constant5", norm=0, ci=0.1, step=1, fig="two",
             dim="2d"))
    add(Case("negative-field-no-upper-levels", "negative6", q="real", norm=0, ci=0.1, step=1))
    add(Case("tiny6-sign-of-deltas", "tiny6", subset=True, q="real", norm=0, ci=1, step=1,
             hf=1e200))
    add(Case("wave10-even-grid", "wave10", subset=True, q="real", norm=0, ci=0.2, step=1, hf=5))
    add(Case("wave10-hidden-two", "wave10", q="amp", norm=1, ci=0.1, step=1, hf=5, hidden=1,
             fig="two", az=300, el=60))
    add(Case("wave10-step3", "wave10", q="imag", norm=0, ci=0.05, step=3, hf=20, hidden=1))
    add(Case("ridge7-intensity-db", "ridge7", q="int", norm=0, db=1, cutoff=20, ci=2, step=1))
    add(Case("ridge7-intensity-ndb", "ridge7", subset=True, q="int", norm=1, db=1, cutoff=-20,
             ci=3, step=1, hidden=1))

    # Export variants.
    add(Case("legends-2d", "tm01.ez", subset=True, fig="two", dim="2d", az=180, el=90,
             legend_x="Radius ＲＸ　m", legend_y="E-field (V/m)"))
    add(Case("legends-katakana-kanji", "tm01.ez", subset=True, fig="two", dim="2d", az=180, el=90,
             legend_x="ガパヴー・「半径」", legend_y="電界 Ｅ（Ｖ／ｍ）"))
    add(Case("no-dimension-two", "tm01.ez", fig="two", dim="none"))
    add(Case("write-off", "tm01.ez", subset=True, write=0))
    add(Case("six-figures", "tm01.ez", subset=True, fig="six"))
    add(Case("no-figure-mode", "tm01.ez", fig="none"))
    add(Case("smaller-grid-than-file", "te21.hz", data=25, step=1, hidden=1))
    add(Case("empty-stem", "te21.hz", expect="error", stem=""))
    add(Case("stem-with-blank-and-capitals", "te21.hz", stem="My Run", fig="two"))
    add(Case("relative-stem-folder", "te21.hz", stem="out/run2"))

    add(Case("db-box-state-2-no-map", "te21.hz", subset=True, db=2, cutoff=40, fig="two"))
    add(Case("normalisation-box-state-2", "te21.hz", norm=2, ci=0.1))
    add(Case("normalisation-field-0.5", "te21.hz", norm=0.5, db=1, cutoff=40, ci=10))
    add(Case("two-quantities-selected", "te11.ex", fields={3: "1", 6: "1"}, norm=1))
    add(Case("all-figure-modes-selected", "te11.ex", fields={1: "1", 2: "1", 31: "1"}))
    add(Case("six-and-two-figures-selected", "te11.ex", fields={1: "1", 2: "1", 31: "0"}))
    add(Case("top-view-225-90-hidden", "te21.hz", az=225, el=90, hidden=1, step=3))
    add(Case("write-box-state-2", "te21.hz", write=2))
    add(Case("hidden-line-box-state-2", "te21.hz", subset=True, hidden=2, fig="two"))
    add(Case("trailing-text-after-the-pairs", "ridge7-trailing", q="real", norm=0, ci=0.5,
             step=1))
    add(Case("one-figure-with-2d-contour", "te21.hz", dim="2d"))
    add(Case("plc-datax-field-differs", "te21.hz", subset=True, f12=41, step=3))
    add(Case("plc-stepx-field-differs", "te21.hz", f14=5, step=2))
    for step in (1.4, 1.5, 3.5, 60, 100):
        add(Case(f"step{step}-two-3d", "te11.ey", subset=step == 3.5, step=step, fig="two",
                 hidden=1 if step >= 3 else 0, hf=1, norm=0, ci=25))
    add(Case("grid1", "ridge7", data=1, step=1, norm=0, ci=0.5))
    add(Case("grid2-hidden", "ridge7", data=2, step=1, norm=0, ci=0.5, hidden=1))
    add(Case("grid64", "wave64", step=2, q="real", norm=0, ci=0.2, fig="two"))
    add(Case("grid65", "wave65", step=2, q="real", norm=0, ci=0.2, hidden=1))
    add(Case("height-factor-0-hidden", "te21.hz", hf=0, hidden=1, step=3))
    add(Case("elevation-negative", "te21.hz", el=-30, az=120, hidden=1, step=3))
    add(Case("contour-interval-negative", "te21.hz", ci=-0.1))
    add(Case("huge-values-exponent-form", "huge6", subset=True, q="int", norm=0, ci=2e20, step=1,
             hf=1))
    add(Case("huge-negative-values", "hugeneg5", q="real", norm=0, ci=1e9, step=1, hf=1e-9,
             hidden=1, fig="two"))
    add(Case("negative-field-normalised", "negative6", q="real", norm=1, ci=0.1, step=1,
             hidden=1))
    add(Case("loose-field-format", "ridge7-loose", subset=True, q="amp", norm=1, ci=0.1, step=1))

    # Refused inputs.
    add(Case("step-0.7", "tm01.ez", expect="error", step=0.7))
    add(Case("step-32768", "tm01.ez", expect="error", step=32768))
    add(Case("grid-not-whole", "peak5", expect="error", data=4.5, norm=0))
    add(Case("grid-0", "peak5", expect="error", data=0, norm=0))
    add(Case("item-not-a-number", "bad-item", expect="error", norm=0))
    add(Case("db-without-normalising-negative-max", "negative6", expect="error", q="real",
             norm=0, db=1, cutoff=40))
    add(Case("hidden-line-box-state-3", "tm01.ez", expect="error", hidden=3))
    add(Case("write-box-state-3", "tm01.ez", expect="error", write=3))
    add(Case("normalised-db-cutoff-0", "tm01.ez", expect="error", norm=1, db=1, cutoff=0))
    add(Case("step-below-1", "tm01.ez", subset=True, expect="error", step=0.5))
    add(Case("contour-interval-0", "tm01.ez", expect="error", ci=0))
    add(Case("grid-larger-than-file", "peak5", subset=True, expect="error", data=6, norm=0))
    add(Case("normalise-zero-field", "te11.ex", expect="error", data=1, step=1))
    return cases


# ----------------------------------------------------------------------------------------------
# Running


def prepare(case, root):
    os.makedirs(root)
    if case.field == "bad-item":
        field_name = "bad.ex"
        with open(os.path.join(root, field_name), "w", newline="") as f:
            f.write("3,3\r\n" + "1,0\r\n" * 4 + "abc,0\r\n" + "1,0\r\n" * 4)
        size = 3
    elif case.field.partition("-")[0] in GENERATED:
        field_name = case.field + ".ex"
        size = write_generated(case.field, os.path.join(root, field_name))
    else:
        field_name = case.field
        shutil.copy(os.path.join(SAMPLES, case.field), os.path.join(root, field_name))
        size = 61
    data = case.s["data"] if case.s["data"] is not None else size
    for side in ("batch", "ref"):
        os.makedirs(os.path.join(root, side))
        # Each side runs its own copy of the parameter file in its own folder, which is where the
        # relative paths of a parameter file start.
        with open(os.path.join(root, side, "run.plc"), "w", newline="", encoding="utf-8") as f:
            f.write(plc_line(case.s, "../" + field_name, data))
        stem_dir = os.path.dirname(case.s["stem"])
        if stem_dir:
            os.makedirs(os.path.join(root, side, stem_dir))
        if case.expect == "error":
            # Export files of an earlier good run: a refused run must leave them as they are.
            for suffix in EXPORT_SUFFIXES:
                with open(os.path.join(root, side, case.s["stem"] + suffix), "wb") as f:
                    f.write(SENTINEL)


EXPORT_SUFFIXES = (".xyb", ".gpb", ".xy", ".xyc", ".gpc", ".xya", ".gpa")
SENTINEL = b"export file of an earlier run\r\n"


def changed_files(folder, stem):
    """The files of a refused run's folder that are not the untouched earlier export files."""
    keep = {stem + s for s in EXPORT_SUFFIXES}
    out = []
    for name in files_of(folder):
        if name == "run.plc":
            continue
        if name not in keep:
            out.append(name)
            continue
        with open(os.path.join(folder, name), "rb") as f:
            if f.read() != SENTINEL:
                out.append(name + " (changed)")
    missing = sorted(keep - set(files_of(folder)))
    return out + [m + " (removed)" for m in missing]


def run_side(cmd, cwd):
    p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=600)
    return p.returncode, p.stderr.strip()


def files_of(folder):
    out = []
    for base, _, names in os.walk(folder):
        for n in names:
            if re.search(r"\.xy[abc]?\.gp$", n):
                continue  # qbem-batch's gnuplot scripts, which the reference does not write
            out.append(os.path.relpath(os.path.join(base, n), folder))
    return sorted(out)


def parse_point(line, where):
    parts = line.split()
    if len(parts) != 2:
        raise ValueError(f"{where}: point line {line!r} does not hold two numbers")
    return float(parts[0]), float(parts[1])


def zone_error(line):
    """None when y starts at the print zone after x's text; else what is wrong."""
    m = re.match(r"( ?-?\S+)( +)(\S.*)$", line)
    if not m:
        return "no blank between x and y"
    x_len = len(m.group(1))
    y_col = x_len + len(m.group(2))
    want = 14 if x_len < 14 else (x_len // 14 + 1) * 14
    if line[:1] not in (" ", "-"):
        return "x has no sign column"
    y_text = m.group(3)
    if y_text.startswith("-"):
        y_col_sign = y_col
    else:
        y_col_sign = y_col - 1  # the blank that stands for y's sign belongs to y's text
    if y_col_sign != want:
        return f"y starts at column {y_col_sign + 1}, expected {want + 1}"
    return None


def same(a, b):
    return abs(a - b) <= REL_TOL * max(abs(a), abs(b), 1.0)


def fmt_rec(rec):
    return "(%r, %r) (%r, %r)" % (rec[0][0], rec[0][1], rec[1][0], rec[1][1])


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    if data and not data.endswith(b"\r\n"):
        return None, "the last line does not end in CR LF"
    lines = data.split(b"\r\n")[:-1]
    for k, line in enumerate(lines, start=1):
        if b"\r" in line or b"\n" in line:
            return None, f"line {k} has a bare CR or LF"
    return lines, None


def records_of(lines, name, check_layout):
    recs = []
    body = lines[3:]
    if len(body) % 3:
        raise ValueError(f"{name}: {len(body)} lines after the header, not a whole number of records")
    for r in range(len(body) // 3):
        l1, l2, l3 = body[3 * r:3 * r + 3]
        where = f"{name} record {r + 1}"
        if l3 != b"":
            raise ValueError(f"{where}: third line {l3!r} is not empty")
        p = []
        for line in (l1, l2):
            text = line.decode("ascii")
            if check_layout:
                err = zone_error(text)
                if err:
                    raise ValueError(f"{where}: point line {text!r}: {err}")
            p.append(parse_point(text, where))
        recs.append(p)
    return recs


def compare_xy(name, ref_path, got_path):
    want_lines, err = read_lines(ref_path)
    if err:
        return f"{name} (reference): {err}"
    got_lines, err = read_lines(got_path)
    if err:
        return f"{name}: {err}"
    for k in range(3):
        w = want_lines[k] if k < len(want_lines) else None
        g = got_lines[k] if k < len(got_lines) else None
        if w != g:
            return f"{name} header line {k + 1}: expected {w!r}, got {g!r}"
    try:
        want = records_of(want_lines, name + " (reference)", True)
        got = records_of(got_lines, name, True)
    except ValueError as e:
        return str(e)
    for r, (w, g) in enumerate(zip(want, got), start=1):
        if not all(same(w[p][c], g[p][c]) for p in range(2) for c in range(2)):
            return f"{name} record {r} of {len(want)}: expected {fmt_rec(w)}, got {fmt_rec(g)}"
    if len(want) != len(got):
        r = min(len(want), len(got)) + 1
        extra = (f"expected {fmt_rec(want[r - 1])}" if len(want) >= r else "expected no record") + \
            ", " + (f"got {fmt_rec(got[r - 1])}" if len(got) >= r else "got no record")
        return f"{name}: {len(got)} records, expected {len(want)}; record {r}: {extra}"
    return None


def compare_bytes(name, ref_path, got_path):
    with open(ref_path, "rb") as f:
        want = f.read().split(b"\r\n")
    with open(got_path, "rb") as f:
        got = f.read().split(b"\r\n")
    for k, (w, g) in enumerate(zip(want, got), start=1):
        if w != g:
            return f"{name} line {k}: expected {w!r}, got {g!r}"
    if len(want) != len(got):
        return f"{name}: {len(got) - 1} lines, expected {len(want) - 1}"
    return None


def check_case(case, batch, reference, work, keep):
    root = os.path.join(work, re.sub(r"[^\w.-]", "_", case.name))
    prepare(case, root)
    t0 = time.monotonic()
    b_rc, b_err = run_side([batch, "run.plc"], os.path.join(root, "batch"))
    t1 = time.monotonic()
    r_rc, r_err = run_side([sys.executable, reference, "run.plc"], os.path.join(root, "ref"))
    t2 = time.monotonic()
    timing = f"batch {t1 - t0:.2f}s, reference {t2 - t1:.2f}s"
    b_files = files_of(os.path.join(root, "batch"))
    r_files = files_of(os.path.join(root, "ref"))
    problem = None
    if case.expect == "error":
        if r_rc == 0:
            problem = "the reference did not refuse the input (case table fault)"
        elif b_rc == 0:
            problem = f"qbem-batch accepted an input the reference refuses ({r_err})"
        elif changed_files(os.path.join(root, "batch"), case.s["stem"]):
            left = changed_files(os.path.join(root, "batch"), case.s["stem"])
            problem = f"qbem-batch refused ({b_err}) but wrote {left}"
        elif changed_files(os.path.join(root, "ref"), case.s["stem"]):
            problem = "the reference refused but changed the folder (reference fault)"
        detail = f"refused: {b_err}"
    else:
        detail = ""
        if r_rc != 0:
            problem = f"the reference failed: {r_err}"
        elif b_rc != 0:
            problem = f"qbem-batch failed (exit {b_rc}): {b_err}"
        elif b_files != r_files:
            problem = f"files {b_files}, expected {r_files}"
        else:
            for name in sorted(r_files, key=lambda n: (not re.search(r"\.xy[abc]?$", n), n)):
                rp = os.path.join(root, "ref", name)
                bp = os.path.join(root, "batch", name)
                if re.search(r"\.xy[abc]?$", name):
                    problem = compare_xy(name, rp, bp)
                else:
                    problem = compare_bytes(name, rp, bp)
                if problem:
                    break
            detail = ", ".join(r_files) if r_files else "no files"
    if not problem and not keep:
        shutil.rmtree(root)
    return case, problem, detail, timing


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--batch", default=os.path.join(REPO, "build", "qbem-batch"))
    ap.add_argument("--full", action="store_true", help="run the whole table, not the fast subset")
    ap.add_argument("--case", help="run only the cases whose name matches this regular expression")
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    ap.add_argument("--keep", help="keep the case folders under this folder (failed ones are always kept)")
    ap.add_argument("--reference", default=REFERENCE, help="the reference program to run")
    ap.add_argument("--list", action="store_true", help="list the cases and exit")
    ap.add_argument("--timing", action="store_true", help="show the time of both sides per case")
    args = ap.parse_args()

    cases = build_cases()
    if not args.full:
        cases = [c for c in cases if c.subset]
    if args.case:
        cases = [c for c in cases if re.search(args.case, c.name)]
    if args.list:
        for c in cases:
            print(c.name, "(subset)" if c.subset else "")
        return 0
    if not os.access(args.batch, os.X_OK):
        print(f"crosscheck: {args.batch} is not an executable qbem-batch", file=sys.stderr)
        return 2
    work = args.keep or tempfile.mkdtemp(prefix="qbem-crosscheck-")
    os.makedirs(work, exist_ok=True)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(check_case, c, os.path.abspath(args.batch), os.path.abspath(args.reference), work,
                               bool(args.keep))
                   for c in cases]
        for fut in futures:
            case, problem, detail, timing = fut.result()
            extra = f" [{timing}]" if args.timing else ""
            if problem:
                failed += 1
                note = f" [known: {case.note}]" if case.note else ""
                print(f"FAIL {case.name}: {problem}{note}{extra}", flush=True)
            else:
                print(f"PASS {case.name} ({detail}){extra}", flush=True)
    print(f"{len(cases) - failed} of {len(cases)} cases agree" + (f"; folders of the failed ones under {work}" if failed else ""))
    if not failed and not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
