#!/usr/bin/env python3
"""Quenby EM reference: the drawing pipeline of one exporting Overview run, written plainly.

This program is a second, independent account of what the viewer writes when the button
"Overview" runs with "Write" checked: it reads a parameter file (.plc), reads the field data
file it names, samples and transforms the grid, projects it, decides hidden points, draws the
contour map and the wireframe as segment records into the XY data files, and writes the GraphP
parameter file after each of them. It exists to cross-check qbem-batch (see crosscheck.py), so it
favours the literal, step-by-step form over speed: every loop and every formula is written in the
order in which the viewer is described to run it, with the same IEEE doubles, so that the two
agree to the last bit wherever they compute the same expression in the same order.

Notation. Grid indices i (column, along x) and j (row, along y) run from 1; index 0 of every
array exists and is never used. Plot coordinates of sampled column i and row j are GridX[i] =
(i-1)*StepX and GridY[j] = (j-1)*StepY. Picture coordinates have y growing upward; the XY data
file receives them un-negated.

Behaviour where the plain account would fail (the viewer does the same):
  - the arrays are sized from the grid size read from the box that fills them;
  - a step below 1 is refused;
  - the extremes are searched from the infinities, not from the sentinels -1e9 and 1e9, so a
    field whose values all lie beyond 1e9 in magnitude still finds its true ZMax and ZMin;
  - the contour frame ends at the last sampled column and row (EndX, EndY);
  - the frame's picture is chosen by the figure mode first, then by "2D Contour";
  - a cell edge is crossed when its two corner deltas have opposite signs (no product, which
    underflows to 0 for tiny deltas);
  - a constant field (ZMax = ZMin) draws the contour frame only;
  - in a point line whose x text fills a print zone, y goes to the next zone boundary after
    at least one blank;
  - numbers are written in the general decimal form with the shortest digits that read back
    exactly: fixed for 1E-04 <= |v| < 1E+15, else like "1.5E+20"; a blank stands in place of the
    sign of a non-negative value.

Tolerances, all from the viewer's own rules: 1e-9 (a view matrix element below it counts as 0
in the visibility test), 1.00001 (a crossing this close short of a sampled line belongs to the
cell starting there), (ZMax-ZMin)*HeightFactor/10000 (the height tolerance of the visibility
test), (ZMax-ZMin)*0.000001 (a corner on a contour level counts as below it).

Usage: qbem_reference.py RUN.plc   (paths in the file resolve against the current folder)
Standard library only.
"""

import decimal
import math
import re
import struct
import sys
import unicodedata

CRLF = "\r\n"
DEGREE_FACTOR = 3.141592654 / 180
MATRIX_ZERO = 1e-9
CELL_NUDGE = 1.00001


class RefError(Exception):
    """A refused input; the message says what is wrong and where."""


# ----------------------------------------------------------------------------------------------
# Numbers


def round_half_even(v):
    return int(round(v))


def to_int16(v, what):
    r = round_half_even(v)
    if r < -32768 or r > 32767:
        raise RefError(f"{what}: {number_text(v)} does not fit a 16-bit integer")
    return r


def number_text(v):
    """The general decimal form, shortest round-trip digits, no leading blank."""
    v = float(v)
    if v == 0:
        return "0"
    if math.isnan(v) or math.isinf(v):
        raise RefError(f"cannot write the number {v!r}")
    sign = "-" if v < 0 else ""
    # repr gives the shortest digits that read back exactly; take them apart into the digit
    # string and the position of the decimal point after its first `point` digits.
    m = re.fullmatch(r"(\d+)(?:\.(\d*))?(?:e([+-]\d+))?", repr(abs(v)))
    whole, frac, exp = m.group(1), m.group(2) or "", int(m.group(3) or 0)
    raw = whole + frac
    point = len(whole) + exp - (len(raw) - len(raw.lstrip("0")))
    digits = raw.lstrip("0").rstrip("0")
    if 1e-4 <= abs(v) < 1e15:
        if point <= 0:
            body = "0." + "0" * (-point) + digits
        elif point >= len(digits):
            body = digits + "0" * (point - len(digits))
        else:
            body = digits[:point] + "." + digits[point:]
        return sign + body
    e = point - 1
    mant = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
    return f"{sign}{mant}E{'+' if e >= 0 else '-'}{abs(e):02d}"


def signed_text(v):
    """The general form with a blank in place of the sign of a non-negative value."""
    t = number_text(v)
    return t if t.startswith("-") else " " + t


def float32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


# ----------------------------------------------------------------------------------------------
# Parameter file (.plc): one line of 32 comma-separated fields.

PLC_TEXT_FIELDS = {7, 8, 9, 10, 22, 23, 24}


def read_plc(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise RefError(f"{path}: cannot open ({e.strerror})")
    text = data.decode("utf-8", errors="surrogateescape")
    fields = []
    pos = 0
    n = len(text)
    while len(fields) < 32:
        while pos < n and text[pos] in " \t":
            pos += 1
        if pos < n and text[pos] == '"':
            end = text.find('"', pos + 1)
            if end < 0:
                raise RefError(f"{path}: field {len(fields) + 1}: unterminated text")
            fields.append(text[pos + 1:end])
            pos = end + 1
        else:
            m = re.compile(r"[^,\r\n]*").match(text, pos)
            fields.append(m.group(0).strip())
            pos = m.end()
        while pos < n and text[pos] in " \t":
            pos += 1
        if len(fields) < 32:
            if pos >= n:
                raise RefError(f"{path}: {len(fields)} fields, 32 expected")
            if text[pos] == ",":
                pos += 1
            elif text[pos] in "\r\n":
                pos += 1
                if text[pos - 1] == "\r" and pos < n and text[pos] == "\n":
                    pos += 1
            else:
                raise RefError(f"{path}: field {len(fields)}: unexpected {text[pos]!r}")
    values = {}
    for k, raw in enumerate(fields, start=1):
        if k in PLC_TEXT_FIELDS:
            values[k] = raw
        else:
            if not re.fullmatch(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?", raw):
                raise RefError(f"{path}: field {k}: {raw!r} is not a number")
            values[k] = float(raw)
    return values


class Controls:
    """The main window's values after File > Open restored a parameter file."""

    def __init__(self, plc):
        self.input_file = plc[7]
        self.output_stem = plc[8]
        self.data_xy = plc[11]
        self.step_xy = plc[13]
        # Open sets each check box to its field rounded, then the session variable to the field
        # itself: ReadFieldData reads the variables, the Overview command the boxes.
        self.normalization = plc[15]
        self.db_transformation = plc[16]
        self.chk_normalization = round_half_even(plc[15])
        self.chk_db_transformation = round_half_even(plc[16])
        self.lower_cutoff = plc[17]
        self.height_factor = plc[18]
        self.azimuthal = plc[19]
        self.elevation = plc[20]
        self.contour = plc[21]
        if not re.fullmatch(r"[+-]?\d+", plc[22]):
            raise RefError(f"field 22: {plc[22]!r} is not a whole number")
        self.hidden_line = int(plc[22])  # 0 plain, 1 hidden lines removed, else no wireframe
        self.legend_y = narrow(plc[23])
        self.legend_x = narrow(plc[24])
        # Option groups. Open restores the buttons in the order of fields 1..6, 29, 30, 31: a
        # non-zero field selects its button and clears the others of its group, a zero field
        # clears it and selects nothing else, so the last non-zero field of a group wins.
        self.view = last_selected(plc, (3, 4, 5, 6))  # 3 amplitude, 4 real, 5 imaginary, 6 intensity
        dimension = last_selected(plc, (29, 30))
        self.option7 = dimension == 29  # "3D View"
        self.option8 = dimension == 30  # "2D Contour"
        self.figure = {1: "two", 2: "six", 31: "one"}.get(last_selected(plc, (1, 2, 31)))
        self.write = round_half_even(plc[32]) == 1  # "Write" checked; its third state is not
        for k, state in ((15, self.chk_normalization), (16, self.chk_db_transformation),
                         (22, self.hidden_line), (32, round_half_even(plc[32]))):
            if state not in (0, 1, 2):
                raise RefError(f"field {k}: {plc[k]!r} is not a check box state (0, 1 or 2)")


def last_selected(plc, fields):
    chosen = None
    for k in fields:
        if plc[k] != 0:
            chosen = k
    return chosen


def _half_width_forms():
    """Full-width character -> its half-width form, from the <narrow> forms U+FF61..U+FF9F."""
    forms = {}
    for c in range(0xFF61, 0xFFA0):
        dec = unicodedata.decomposition(chr(c))
        if dec.startswith("<narrow>"):
            forms[chr(int(dec.split()[1], 16))] = chr(c)
    return forms


HALF_WIDTH = _half_width_forms()


def narrow(text):
    """Full-width ASCII forms, the ideographic space and katakana (and the Japanese punctuation
    that has a half-width form) become their half-width forms; a voiced katakana becomes two
    characters, the plain one and the half-width voicing mark. Kanji and hiragana stay."""
    out = []
    for ch in text:
        c = ord(ch)
        if 0xFF01 <= c <= 0xFF5E:
            out.append(chr(c - 0xFEE0))
        elif c == 0x3000:
            out.append(" ")
        elif ch in HALF_WIDTH:
            out.append(HALF_WIDTH[ch])
        elif 0x30A0 <= c <= 0x30FF:
            parts = unicodedata.normalize("NFD", ch)
            if len(parts) > 1 and all(p in HALF_WIDTH for p in parts):
                out.append("".join(HALF_WIDTH[p] for p in parts))
            else:
                out.append(ch)
        else:
            out.append(ch)
    return "".join(out)


# ----------------------------------------------------------------------------------------------
# Session


class Session:
    pass


def grid2(nx, ny):
    return [[0.0] * (ny + 1) for _ in range(nx + 1)]


# ----------------------------------------------------------------------------------------------
# Field data

NUMBER_ITEM = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?")


def field_items(path):
    """Yield (value, line number, text) of every number item of the field data file."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise RefError(f"{path}: cannot open the field data file ({e.strerror})")
    text = raw.decode("latin-1")
    for lineno, line in enumerate(text.splitlines(), start=1):
        for item in re.split(r"[,\s]+", line.strip()):
            if item == "":
                continue
            if not NUMBER_ITEM.fullmatch(item):
                raise RefError(f"{path}, line {lineno}: {item!r} is not a number")
            yield float(item.replace("d", "e").replace("D", "e")), lineno, item


def read_field_data(s, c):
    s.InputFileName = c.input_file
    data = c.data_xy
    if data != math.floor(data) or data < 1:
        raise RefError(f"Data X,Y: {number_text(data)} is not a whole number of at least 1")
    s.DataX = s.DataY = data
    nx = ny = int(data)
    if c.step_xy < 1:
        raise RefError(f"Step X,Y: {number_text(c.step_xy)} is below 1")
    s.StepX = to_int16(c.step_xy, "Step X,Y")
    s.StepY = c.step_xy
    s.LowerCutoff = c.lower_cutoff
    s.Azimuthal = c.azimuthal
    s.Elevation = c.elevation
    s.HeightFactor = c.height_factor
    s.ContourInterval = c.contour
    if s.ContourInterval == 0:
        raise RefError("Contour Interval: 0 is not allowed")

    full = grid2(nx, ny)
    items = field_items(s.InputFileName)
    for k in range(2):
        if next(items, None) is None:
            raise RefError(f"{s.InputFileName}: ends before its two header items")
    need = nx * ny
    count = 0
    for i in range(1, nx + 1):
        for j in range(1, ny + 1):
            re_item = next(items, None)
            im_item = next(items, None)
            if re_item is None or im_item is None:
                raise RefError(f"{s.InputFileName}: holds {count} of {need} pairs")
            re_v, im_v = re_item[0], im_item[0]
            if c.view == 6:
                im32 = float32(im_v)
                full[i][j] = re_v * re_v + im32 * im32
            elif c.view == 3:
                im32 = float32(im_v)
                full[i][j] = math.sqrt(re_v * re_v + im32 * im32)
            elif c.view == 4:
                full[i][j] = re_v
            elif c.view == 5:
                full[i][j] = im_v
            count += 1

    # Sampling.
    z = grid2(nx, ny)
    sampled_i = 0
    sampled_j = 0
    for i in range(1, nx + 1):
        si = s.StepX * (i - 1) + 1
        if si > s.DataX:
            sampled_i = i - 1
            break
        sampled_i = i
        for j in range(1, ny + 1):
            sj = s.StepY * (j - 1) + 1
            if sj > s.DataY:
                sampled_j = j - 1
                break
            sampled_j = j
            z[i][j] = full[si][round_half_even(sj)]
    s.PointsX = nx if s.StepX == 1 else sampled_i
    s.PointsY = ny if s.StepY == 1 else sampled_j
    s.ZData = z

    # Plot range and its texts.
    n = to_int16(s.DataX / 2, "Data X,Y")
    m = -s.DataX / 2
    if n > m:
        s.PlotMax = math.floor(n + 0.01) + 3
        s.PlotMin = to_int16(m, "Data X,Y") - 3
    else:
        s.PlotMin = math.floor(n + 0.01) - 3
        s.PlotMax = to_int16(m, "Data X,Y") + 3
    s.ScaledMaxText = number_text(s.PlotMax / 0.714)
    s.ScaledMinText = number_text(s.PlotMin / 0.714)
    s.AxisMaxText = number_text(s.PlotMax)
    s.AxisMinText = number_text(s.PlotMin)

    s.OriginX = s.OriginY = 0.0
    s.GridX = [0.0] * (nx + 1)
    s.GridY = [0.0] * (ny + 1)
    for i in range(1, s.PointsX + 1):
        s.GridX[i] = (i - 1) * s.StepX + s.OriginX
    for j in range(1, s.PointsY + 1):
        s.GridY[j] = (j - 1) * s.StepY + s.OriginY
    s.EndX = s.GridX[s.PointsX]
    s.EndY = s.GridY[s.PointsY]

    def extremes(track_max_index):
        # The searches start from the infinities, not from -1e9 and 1e9: a field whose values
        # all lie beyond 1e9 (an intensity of 1e10 amplitudes) must still find its extremes.
        s.ZMax = -math.inf
        s.ZMin = math.inf
        for i in range(1, s.PointsX + 1):
            for j in range(1, s.PointsY + 1):
                v = z[i][j]
                if v > s.ZMax:
                    s.ZMax = v
                    if track_max_index:
                        s.MaxI, s.MaxJ = i, j
                if v < s.ZMin:
                    s.ZMin = v

    def levels():
        s.LevelTop = math.floor(s.ZMax / s.ContourInterval)
        s.LevelBottom = math.floor(s.ZMin / s.ContourInterval)

    extremes(True)
    levels()
    s.LinearCutoff = 10 ** (-(abs(s.LowerCutoff / 20)))

    pair = (c.normalization, c.db_transformation)
    if pair == (0, 1):
        if not s.ZMax > 0:
            raise RefError(f"dB without normalisation: the largest value {number_text(s.ZMax)} is not above 0")
        cut_db = 20 * math.log10(s.LinearCutoff)
        for i in range(1, s.PointsX + 1):
            for j in range(1, s.PointsY + 1):
                v = z[i][j]
                z[i][j] = 20 * math.log10(v) if v >= s.LinearCutoff else cut_db
        s.ZMax = 20 * math.log10(s.ZMax)
        s.ZMin = cut_db
        levels()
    elif pair == (1, 0):
        if s.ZMax == 0:
            raise RefError("Normalization: the largest value is 0")
        zmax = s.ZMax
        for i in range(1, s.PointsX + 1):
            for j in range(1, s.PointsY + 1):
                z[i][j] = z[i][j] / zmax
        extremes(False)
        levels()
    elif pair == (1, 1):
        if s.ZMax == 0:
            raise RefError("Normalization: the largest value is 0")
        if s.LowerCutoff == 0:
            raise RefError("Lower Cutoff: 0 is not allowed with normalised dB")
        zmax = s.ZMax
        cutoff = abs(s.LowerCutoff)
        for i in range(1, s.PointsX + 1):
            for j in range(1, s.PointsY + 1):
                v = z[i][j] / zmax
                z[i][j] = (20 * math.log10(v)) / cutoff if v >= s.LinearCutoff else -1.0
        s.ZMax = 0.0
        s.ZMin = 20 * math.log10(s.LinearCutoff)
        s.LevelTop = 0
        s.LevelBottom = math.floor(s.ZMin / s.ContourInterval)


# ----------------------------------------------------------------------------------------------
# View transformation


def scale_height(s, z):
    return s.BaseZ + (z - s.BaseZ) * s.HeightFactor


def project_grid(s):
    s.CenterX = (s.OriginX + s.EndX) / 2
    s.CenterY = (s.OriginY + s.EndY) / 2
    s.BaseZ = 0.0
    if s.Azimuthal == 180 and s.Elevation == 90:
        sa, ca, se, ce = 0.0, -1.0, 1.0, 0.0
    else:
        sa = math.sin(s.Azimuthal * DEGREE_FACTOR)
        ca = math.cos(s.Azimuthal * DEGREE_FACTOR)
        se = math.sin(s.Elevation * DEGREE_FACTOR)
        ce = math.cos(s.Elevation * DEGREE_FACTOR)
    s.SinAzimuth, s.CosAzimuth, s.SinElevation, s.CosElevation = sa, ca, se, ce
    s.ViewM11 = -ca
    s.ViewM12 = sa
    s.ViewM21 = -se * sa
    s.ViewM22 = -se * ca
    s.ViewM23 = ce
    s.ViewM31 = ce * sa
    s.ViewM32 = ce * ca
    s.ViewM33 = se
    nx = ny = int(s.DataX)
    px = grid2(nx, ny)
    py = grid2(nx, ny)
    for i in range(1, s.PointsX + 1):
        for j in range(1, s.PointsY + 1):
            dx = s.GridX[i] - s.CenterX
            dy = s.GridY[j] - s.CenterY
            h = scale_height(s, s.ZData[i][j])
            px[i][j] = s.ViewM11 * dx + s.ViewM12 * dy
            py[i][j] = (s.ViewM21 * dx + s.ViewM22 * dy) + s.ViewM23 * (h - s.BaseZ)
    s.ProjectedX, s.ProjectedY = px, py


def view_projection(s, x, y, h):
    sx = s.ViewM11 * (x - s.CenterX) + s.ViewM12 * (y - s.CenterY)
    sy = s.ViewM21 * (x - s.CenterX) + s.ViewM22 * (y - s.CenterY) + s.ViewM23 * (h - s.BaseZ)
    return sx, sy


# ----------------------------------------------------------------------------------------------
# Visibility


def test_visibility(s, px, py, pz):
    """1 when the point (px, py) at scaled height pz is visible, -1 when the surface hides it."""
    eps = (s.ZMax - s.ZMin) * s.HeightFactor / 10000
    gap_min = 1e9
    gap_max = -1e9
    count = 0
    m31, m32, m33 = s.ViewM31, s.ViewM32, s.ViewM33
    gx, gy, z = s.GridX, s.GridY, s.ZData
    # Column search: the line of sight meets column x = GridX(ci) at parameter t.
    if not abs(m31) < MATRIX_ZERO:
        for ci in range(1, s.PointsX + 1):
            t = (gx[ci] - px) / m31
            if t < 0:
                continue
            y = py + t * m32
            if not (y - s.EndY) * (y - s.OriginY) < 0:
                continue
            count += 1
            cj = math.floor((y - s.OriginY) / s.StepY + CELL_NUDGE)
            if cj == s.PointsY:
                cj = s.PointsY - 1
            z1 = scale_height(s, z[ci][cj])
            z2 = scale_height(s, z[ci][cj + 1])
            zs = z1 + (z2 - z1) * (y - gy[cj]) / s.StepY
            d = (pz + t * m33) - zs
            if d < gap_min:
                gap_min = d
            if d > gap_max:
                gap_max = d
        if count >= 2 and gap_min <= -eps and gap_max >= eps:
            return -1
    # Row search: the line of sight meets row y = GridY(cj) at parameter t.
    if not abs(m32) < MATRIX_ZERO:
        for cj in range(1, s.PointsY + 1):
            t = (gy[cj] - py) / m32
            if t < 0:
                continue
            x = px + t * m31
            if not (x - s.EndX) * (x - s.OriginX) < 0:
                continue
            count += 1
            ci = math.floor((x - s.OriginX) / s.StepX + CELL_NUDGE)
            if ci == s.PointsX:
                ci = s.PointsX - 1
            z1 = scale_height(s, z[ci][cj])
            z2 = scale_height(s, z[ci + 1][cj])
            zs = z1 + (z2 - z1) * (x - gx[ci]) / s.StepX
            d = (pz + t * m33) - zs
            if d < gap_min:
                gap_min = d
            if d > gap_max:
                gap_max = d
    # Decision.
    if count < 2:
        return 1
    if gap_min > -eps or gap_max < eps:
        return 1
    return -1


def compute_visibility(s):
    nx = ny = int(s.DataX)
    table = grid2(nx, ny)
    for i in range(1, s.PointsX + 1):
        for j in range(1, s.PointsY + 1):
            table[i][j] = test_visibility(s, s.GridX[i], s.GridY[j], scale_height(s, s.ZData[i][j]))
    s.VisibilityTable = table


# ----------------------------------------------------------------------------------------------
# XY data file


class XYFile:
    def __init__(self, path, line2, line3, s):
        self.path = path
        self.lines = ["xmin=" + s.AxisMinText + ",xmax=" + s.AxisMaxText + ",ymin=" + s.AxisMinText
                      + ",ymax=" + s.AxisMaxText, line2, line3]
        self.line_count = 0

    def point(self, x, y):
        xt = signed_text(x)
        zone = 14 if len(xt) < 14 else (len(xt) // 14 + 1) * 14
        self.lines.append(xt.ljust(zone) + signed_text(y))
        self.line_count += 1

    def end_record(self):
        self.lines.append("")
        self.line_count += 1

    def record(self, x1, y1, x2, y2):
        self.point(x1, y1)
        self.point(x2, y2)
        self.end_record()

    def close(self):
        write_text(self.path, self.lines)


def write_text(path, lines, encoding="cp932"):
    data = "".join(line + CRLF for line in lines).encode(encoding, errors="strict")
    with open(path, "wb") as f:
        f.write(data)


# ----------------------------------------------------------------------------------------------
# Wireframe


def draw_wireframe(s, c, xy):
    one = c.figure == "one"
    two = c.figure == "two"
    if not (one or two):
        return  # the six-figure layout writes nothing
    half_plot_min = s.PlotMin / 2

    def emit(sx1, sy1, sx2, sy2):
        if xy is None:
            return
        if one:
            xy.record(sx1 / 2, half_plot_min + sy1 / 2, sx2 / 2, half_plot_min + sy2 / 2)
        else:
            xy.record(sx1, sy1, sx2, sy2)

    segments = []
    for i in range(1, s.PointsX + 1):
        for j in range(1, s.PointsY):
            segments.append((i, j, i, j + 1))
    for j in range(1, s.PointsY + 1):
        for i in range(1, s.PointsX):
            segments.append((i, j, i + 1, j))

    if not c.hidden_line:
        px, py = s.ProjectedX, s.ProjectedY
        for (i, j, k, l) in segments:
            emit(px[i][j], py[i][j], px[k][l], py[k][l])
        return

    vis = s.VisibilityTable
    for (i, j, k, l) in segments:
        e1 = [s.GridX[i], s.GridY[j], scale_height(s, s.ZData[i][j])]
        e2 = [s.GridX[k], s.GridY[l], scale_height(s, s.ZData[k][l])]
        v1 = vis[i][j]
        v2 = vis[k][l]
        if v1 < 0 and v2 < 0:
            continue
        if not (v1 > 0 and v2 > 0):
            if v1 < 0:
                e1, e2 = e2, e1
            kept = list(e1)
            for _ in range(s.BisectionSteps):
                mid = [(e1[0] + e2[0]) / 2, (e1[1] + e2[1]) / 2, (e1[2] + e2[2]) / 2]
                if test_visibility(s, mid[0], mid[1], mid[2]) > 0:
                    e1 = mid
                else:
                    e2 = mid
            e2 = kept
        sx1, sy1 = view_projection(s, *e1)
        sx2, sy2 = view_projection(s, *e2)
        emit(sx1, sy1, sx2, sy2)


# ----------------------------------------------------------------------------------------------
# Contours


def draw_contours(s, c, xy, contour_step):
    one = c.figure == "one"
    two = c.figure == "two"
    level_eps = (s.ZMax - s.ZMin) * 0.000001

    def mapping(x, y):
        sx = s.ViewM11 * (x - s.CenterX) + s.ViewM12 * (y - s.CenterY)
        sy = s.ViewM21 * (x - s.CenterX) + s.ViewM22 * (y - s.CenterY)
        return sx, sy

    # Frame.
    corners = [mapping(0.0, 0.0), mapping(0.0, s.EndY), mapping(s.EndX, 0.0), mapping(s.EndX, s.EndY)]
    half_plot_min = s.PlotMin / 2
    half = [(x / 2, y / 2 - half_plot_min) for (x, y) in corners]
    sides = [(0, 1), (2, 3), (0, 2), (1, 3)]
    if xy is not None:
        if one:
            for a, b in sides:
                xy.record(half[a][0], half[a][1], half[b][0], half[b][1])
        elif two and not c.option8:
            for a, b in sides:
                xy.record(corners[a][0], corners[a][1], corners[b][0], corners[b][1])

    if s.ZMax == s.ZMin:
        return  # a constant field: the frame only

    def segment(p, q):
        x1, y1 = mapping(*p)
        x2, y2 = mapping(*q)
        if xy is None:
            return
        if one:
            hp = s.PlotMin / 2
            xy.record(x1 / 2, y1 / 2 - hp, x2 / 2, y2 / 2 - hp)
        elif two:
            xy.record(x1, y1, x2, y2)
            xy.record(x1, y1, x2, y2)

    step_x, step_y = s.StepX, s.StepY
    gx, gy, z = s.GridX, s.GridY, s.ZData
    passes = []
    n1 = s.LevelTop + 1
    if n1 >= 1:
        passes.extend((n - 1) * contour_step for n in range(1, n1 + 1))
    n2 = -s.LevelBottom - 1
    if n2 >= 1:
        passes.extend(-n * contour_step for n in range(1, n2 + 1))
    for i in range(1, s.PointsX):
        cx = (gx[i], gx[i + 1], gx[i + 1], gx[i])
        for j in range(1, s.PointsY):
            cy = (gy[j], gy[j], gy[j + 1], gy[j + 1])
            cz = (z[i][j], z[i + 1][j], z[i + 1][j + 1], z[i][j + 1])
            for level in passes:
                d = [cz[k] - level for k in range(4)]
                for k in range(4):
                    if d[k] == 0:
                        d[k] = -level_eps
                d1, d2, d3, d4 = d
                cross = []
                if (d1 > 0) != (d2 > 0):
                    cross.append((cx[0] - step_x * d1 / (d2 - d1), cy[0]))
                if (d2 > 0) != (d3 > 0):
                    cross.append((cx[1], cy[1] - step_y * d2 / (d3 - d2)))
                if (d3 > 0) != (d4 > 0):
                    cross.append((cx[2] + step_x * d3 / (d4 - d3), cy[2]))
                if (d4 > 0) != (d1 > 0):
                    cross.append((cx[3], cy[3] + step_y * d4 / (d1 - d4)))
                if len(cross) < 2:
                    continue
                if len(cross) == 2:
                    segment(cross[0], cross[1])
                    continue
                p12 = (cross[0][0] - cross[1][0]) ** 2 + (cross[0][1] - cross[1][1]) ** 2
                p14 = (cross[0][0] - cross[3][0]) ** 2 + (cross[0][1] - cross[3][1]) ** 2
                if p12 > p14:
                    segment(cross[0], cross[3])
                    segment(cross[1], cross[2])
                else:
                    segment(cross[2], cross[3])
                    segment(cross[0], cross[1])


# ----------------------------------------------------------------------------------------------
# GraphP parameter file


def _pairs(*kv):
    out = []
    for k, v in kv:
        out.append(k)
        out.extend(v if isinstance(v, list) else [v])
    return out


def graphp_lines(s, xy_path, line_count):
    z6 = " 0 0 0 0 0 0"
    o6 = " 1 1 1 1 1 1"
    z9 = " 0 0 0 0 0 0 0 0 0"
    z10 = " 0 0 0 0 0 0 0 0 0 0"
    o10 = " 1 1 1 1 1 1 1 1 1 1"
    z18 = " 0" * 18
    o18 = " 1" * 18
    z30 = " 0" * 30
    seq9 = " 1 2 3 4 5 6 7 8 0"
    y10 = " 90 80 70 60 50 40 30 20 10 0"
    big_min = " -3.39999995E+38"
    big_max = " 3.39999995E+38"
    L = []
    L += ["GraphP parameters file version 5.01", ""]
    L += ["[Remarks]", "*** You can put remarks here. ***", "", ""]
    L += ["[Graphic Colors]", ""]
    L += _pairs(("GraphPalette", " $000000 $0000FF $FF0000 $008000 $00FFFF $800080 $800000 $808000"
                 " $808080 $B070FF $FFFF00 $00FF00 $008080 $FF00FF $000080 $C0C0C0"),
                ("PanelColor", " -1"), ("BorderColor", " -1"))
    L += ["", ""]
    L += ["[Data Sizes]", ""]
    L += _pairs(("MaxNData", signed_text(line_count)), ("MaxNFiles", "9"), ("NScales", "5"),
                ("NNotes", "10"), ("NCaptions", "9"), ("NArrows", "10"))
    L += ["", ""]
    L += ["[Data Form]", ""]
    L += _pairs(("TitleLineNo", "1"), ("XlabelLineNo", "2"), ("YlabelLineNo", "3"),
                ("DataHeadLineNo", "4"), ("ColumnStrings", ["      X , Y"] * 9))
    L += ["", "", ""]
    L += ["[Path and Directories]", ""]
    L += _pairs(("DataPath", "*XY*")) + [""]
    L += _pairs(("ParamPath", "*.GPR")) + [""]
    L += _pairs(("PlotPath", "*.GL")) + [""]
    L += _pairs(("DriverPath", "*.DLL")) + [""]
    L += _pairs(("LogPath", "*.LOG"))
    L += ["", "", ""]
    L += ["[Data Files]", ""]
    L += _pairs(("NumberOfFiles", "1"), ("FileNames", xy_path))
    L += ["", "", ""]
    L += ["[Overlay Files]", ""]
    L += _pairs(("NumberOfFiles", "0")) + ["FileNames"]
    L += ["", ""]
    L += ["[Fonts]", ""]
    L += _pairs(("NumberOfFonts", "6"),
                ("FontNames", ["Times New Roman", "Arial", "Courier New", "Symbol", "MS 明朝", "MS ゴシック"]))
    L += ["", "", ""]
    L += ["[Plot Sizes]", ""]
    L += _pairs(("PlotForm", "2"), ("FormSize", " 0 210 0 297"), ("PlotArea", " 30 170 20 120"),
                ("PlotMag", " 100 100"))
    L += ["", ""]
    L += ["[Axis Parameters]", ""]
    axis_min = (s.ScaledMinText + " " + s.AxisMinText + " " + s.ScaledMinText + " " + s.AxisMinText
                + " " + " 0 0")
    axis_max = (s.ScaledMaxText + " " + s.AxisMaxText + " " + s.ScaledMaxText + " " + s.AxisMaxText
                + " " + " 10 10")
    L += _pairs(("AxisSw", " 1 1 0 0 2 2"), ("AxisLabel", [""] * 7), ("AxisFunction", z6),
                ("AxisPower", o6), ("AxisMin", axis_min), ("AxisMax", axis_max),
                ("AxisPosition", z6), ("AxisAutoScale", " 1 1 1 1 0 0"))
    L += ["", ""]
    L += ["[Axis Scales]", ""]
    tick = " 10 0 0 0 0 10 0 0 0 0 10 0 0 0 0 10 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
    num = " 20 0 0 0 0 20 0 0 0 0 20 0 0 0 0 20 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
    amin = " -3.4E+38 0 0 0 0 -3.4E+38 0 0 0 0 -3.4E+38 0 0 0 0 -3.4E+38 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
    amax = " 3.4E+38 0 0 0 0 3.4E+38 0 0 0 0 3.4E+38 0 0 0 0 3.4E+38 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
    L += _pairs(("AxisTick", tick), ("AxisSubTick", z30), ("AxisNum", num), ("AxisGrid", z30),
                ("AxisMin", amin), ("AxisMax", amax), ("AxisNumStyle", z30))
    L += ["", ""]
    L += ["[Aixs LogScales]", ""]
    L += _pairs(("LogTick", o6), ("LogNum", " 2 2 2 2 2 2"), ("LogGrid", z6), ("AxisNumStyle", z6))
    L += ["", ""]
    L += ["[Axis Options]", ""]
    L += _pairs(("FrameColor", o6), ("FrameWidth", z6), ("FrameStyle", o6), ("TickColor", z6),
                ("TickWidth", z6), ("TickStyle", o6), ("TickLength", " 2 2 2 2 2 2"),
                ("TickAngle", " 90 -90 -90 90 90 -90"), ("NumColor", z6), ("NumFont", z6),
                ("NumDistance", z6), ("NumAngle", " -90 90 90 -90 -90 90"), ("NumWidth", o6),
                ("NumHeight", " 4 4 4 4 4 4"), ("NumSpace", z6), ("LabelColor", o6),
                ("LabelFont", z6), ("LabelDistance", z6), ("LabelAngle", " -90 90 90 -90 -90 90"),
                ("LabelWidth", o6), ("LabelHeight", " 5 5 5 5 5 5"), ("LabelSpace", z6),
                ("LabelPosition", " 50 50 50 50 100 100"), ("GridColor", o6), ("GridWidth", z6),
                ("GridStyle", " 2 2 2 2 2 2"), ("GridPeriod", o6),
                ("GridLength", " 100 140 100 140 0 0"), ("GridAngle", " 90 -90 -90 90 90 -90"))
    L += ["", ""]
    L += ["[Data Operators]", ""]
    L += _pairs(("DataZero", z18), ("DataPower", o18), ("DataMag", o18), ("DataShift", z18),
                ("DataMin", big_min * 18), ("DataMax", big_max * 18), ("DataSmooth", z18),
                ("DataAxis", z18), ("DataClip", " 3" * 18))
    L += ["", ""]
    L += ["[File Operators]", ""]
    L += _pairs(("FileOprator", z9), ("FileObject", z9))
    L += ["", ""]
    L += ["[MathFunction Operators]", ""]
    L += _pairs(("CalcSwitch", z9), ("AutoRange", " 1 1 1 1 1 1 1 1 1"),
                ("ParamRange", " 0 10 1" * 9), ("Xfunction", ["X"] * 9))
    L += [""]
    L += _pairs(("Yfunction", ["Y"] * 9))
    L += ["", "", ""]
    L += ["[Math Variables]", "", "", ""]
    L += ["[Fitting Parameters]", ""]
    L += _pairs(("FitFunctions", [""] * 10), ("InitialParams", "0"))
    L += [""]
    L += _pairs(("Range", big_min + big_max + big_min + big_max))
    L += ["", ""]
    L += ["[Differentiation Parameters]", ""]
    L += _pairs(("Orders", z9))
    L += ["", ""]
    L += ["[Integration Parameters]", ""]
    L += _pairs(("FileNumber", "0"), ("Range", big_min + big_max))
    L += ["", ""]
    L += ["[Sort Parameters]", ""]
    L += _pairs(("Orders", z9))
    L += ["", ""]
    L += ["[Mark Styles]", ""]
    L += _pairs(("MarkColor", seq9), ("MarkType", z9), ("MarkSize", " 2 2 2 2 2 2 2 2 2"))
    L += ["", ""]
    L += ["[Error-bar Styles]", ""]
    L += _pairs(("ErrorBarColor", seq9), ("ErrorBarType", " 1 1 1 1 1 1 1 1 1"),
                ("ErrorBarSize", " 1 1 1 1 1 1 1 1 1"))
    L += ["", ""]
    L += ["[Bar Styles]", ""]
    L += _pairs(("BarColor", seq9), ("BarType", z9), ("BarSize", z9))
    L += ["", ""]
    L += ["[Line Styles]", ""]
    L += _pairs(("LineColor", seq9), ("LineWidth", z9), ("LineType", " 1 2 3 4 5 6 7 1 1"),
                ("LineSize", " 0 1 2 3 10 15 15 0 0"), ("Spline", z9))
    L += ["", ""]
    L += ["[Arrow Styles]", ""]
    L += _pairs(("ArrowColor", o10), ("ArrowType", z10), ("ArrowSize", " 2 2 2 2 2 2 2 2 2 2"),
                ("ArrowX1", z10), ("ArrowY1", y10), ("ArrowX2", " 10 10 10 10 10 10 10 10 10 10"),
                ("ArrowY2", y10), ("LineType", o10), ("LineSize", z10))
    L += ["", ""]
    L += ["[Note Styles]", ""]
    L += _pairs(("NoteColor", o10), ("NoteBackground", z10), ("NoteFont", z10),
                ("NoteRefPoint", z10), ("NoteX", " 10 10 10 10 10 10 10 10 10 10"), ("NoteY", y10),
                ("NoteWidth", o10), ("NoteHeight", " 4 4 4 4 4 4 4 4 4 4"), ("NoteSpace", z10),
                ("NoteDirection", z10))
    L += ["NoteStrings"] + [""] * 12
    L += ["[Caption Styles]", ""]
    caption = ("@1" + xy_path + " xmin=" + s.AxisMinText + ",xmax=" + s.AxisMaxText + ",ymin="
               + s.AxisMinText + ",ymax=" + s.AxisMaxText)
    L += _pairs(("CaptionColor", z9), ("CaptionBackground", z9), ("CaptionFont", z9),
                ("CaptionRefPoint", z9), ("CaptionX", z9),
                ("CaptionY", " 150 145 140 135 130 125 120 115 110"),
                ("CaptionWidth", " 1 1 1 1 1 1 1 1 1"), ("CaptionHeight", " 4 4 4 4 4 4 4 4 4"),
                ("CaptionSpace", z9), ("CaptionDirection", z9),
                ("CaptionStrings", [""] * 8 + [caption]))
    L += ["", "[End of file]"]
    assert len(L) == 475, len(L)
    return L


def write_graphp(s, path, xy):
    write_text(path, graphp_lines(s, xy.path, xy.line_count))


# ----------------------------------------------------------------------------------------------
# Overview, exporting mode


def base_contour_step(s, c):
    if c.chk_db_transformation == 1 and c.chk_normalization == 1:
        return abs(s.ContourInterval / s.LowerCutoff)
    return s.ContourInterval


def overview_export(plc_path):
    """Run the exporting Overview for the parameter file; returns the files written, in order."""
    c = Controls(read_plc(plc_path))
    s = Session()
    s.BisectionSteps = 1
    read_field_data(s, c)
    project_grid(s)
    step = base_contour_step(s, c)
    draw_map = c.chk_db_transformation in (0, 1)
    write = c.write
    stem = c.output_stem
    # Agreed mend: with Write checked an empty stem would write hidden ".xyb"/".gpb" files into
    # the current folder; the run is refused instead.
    if write == 1 and stem == "" and c.figure in ("one", "two"):
        raise RefError("no output file name")
    written = []

    def wire(xy):
        # A Hidden Line box in its third state (2) runs neither pass.
        if c.hidden_line == 0:
            project_grid(s)
            draw_wireframe(s, c, xy)
        elif c.hidden_line == 1:
            compute_visibility(s)
            draw_wireframe(s, c, xy)

    def finish(xy, gp_suffix):
        xy.close()
        written.append(xy.path)
        gp = stem + gp_suffix
        write_graphp(s, gp, xy)
        written.append(gp)

    if c.figure == "one":
        xy = XYFile(stem + ".xyb", "", "", s) if write else None
        if draw_map:
            draw_contours(s, c, xy, step)
        wire(xy)
        if xy is not None:
            finish(xy, ".gpb")
    elif c.figure == "two":
        xy = None
        if write:
            if c.option8:
                xy = XYFile(stem + ".xy", c.legend_x, c.legend_y, s)
            else:
                xy = XYFile(stem + ".xyc", "", "", s)
        if draw_map:
            draw_contours(s, c, xy, step)
        if xy is not None:
            finish(xy, ".gpc")
        if c.option7:
            xy = XYFile(stem + ".xya", "", "", s) if write else None
            wire(xy)
            if xy is not None:
                finish(xy, ".gpa")
    # six figures and no figure mode write nothing
    return written


def main(argv):
    if len(argv) != 2:
        print("usage: qbem_reference.py RUN.plc", file=sys.stderr)
        return 2
    try:
        for path in overview_export(argv[1]):
            print(path)
    except RefError as e:
        print(f"qbem_reference: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
