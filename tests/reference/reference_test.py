#!/usr/bin/env python3
"""ReferenceTest: the reference pipeline against the viewer's own worked examples.

The cross-check is only as good as the reference, so the reference is held here to the values
that the viewer's documentation works out by hand: plot ranges, the transformations, the view
matrix, the 5 x 5 peak of the visibility test, saddle and on-level contour cells, the record
counts of the wireframe and the GraphP template.
"""

import math
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "reference"))
import qbem_reference as ref  # noqa: E402


class Settings:
    """The controls that ReadFieldData reads, with the start-up values of the main window."""

    def __init__(self, path, n, **kw):
        self.input_file = path
        self.data_xy = n
        self.step_xy = 1
        self.view = 3
        self.normalization = 0
        self.db_transformation = 0
        self.lower_cutoff = 0
        self.height_factor = 10
        self.azimuthal = 225
        self.elevation = 45
        self.contour = 0.1
        self.hidden_line = 0
        self.figure = "two"
        self.option7, self.option8 = True, False
        self.__dict__.update(kw)
        self.chk_normalization = self.normalization
        self.chk_db_transformation = self.db_transformation


class Recorder:
    """Collects the records that a drawing routine writes."""

    def __init__(self):
        self.records = []

    def record(self, x1, y1, x2, y2):
        self.records.append(((x1, y1), (x2, y2)))


def field_file(tmp, n, value):
    path = os.path.join(tmp, "f.ex")
    with open(path, "w") as f:
        f.write(f"{n},{n}\n")
        for i in range(1, n + 1):
            for j in range(1, n + 1):
                re_v, im_v = value(i, j)
                f.write(f"{re_v!r},{im_v!r}\n")
    return path


def run(n, value, **kw):
    with tempfile.TemporaryDirectory() as tmp:
        c = Settings(field_file(tmp, n, value), n, **kw)
        s = ref.Session()
        s.BisectionSteps = 1
        ref.read_field_data(s, c)
        ref.project_grid(s)
        return s, c


def cell(values, step=1.0):
    """A session holding one 2 x 2 cell in the exact top view, for DrawContours."""
    s = ref.Session()
    s.PointsX = s.PointsY = 2
    s.StepX, s.StepY = 1, step
    s.GridX = [0.0, 0.0, 1.0]
    s.GridY = [0.0, 0.0, step]
    s.EndX, s.EndY = 1.0, step
    z = ref.grid2(2, 2)
    z[1][1], z[2][1], z[2][2], z[1][2] = values
    s.ZData = z
    s.ZMax, s.ZMin = max(values), min(values)
    s.PlotMin = -5
    s.ViewM11, s.ViewM12, s.ViewM21, s.ViewM22 = 1.0, 0.0, 0.0, 1.0
    s.CenterX = s.CenterY = 0.0
    return s


class ReferenceTest(unittest.TestCase):
    def test_number_text(self):
        for v, want in ((61, " 61"), (-53, "-53"), (53 / 0.714, " 74.2296918767507"), (0, " 0"),
                        (0.0001, " 0.0001"), (0.00001, " 1E-05"), (-1.5e20, "-1.5E+20"),
                        (1e15, " 1E+15"), (2.5, " 2.5")):
            with self.subTest(v=v):
                self.assertEqual(ref.signed_text(v), want)

    def test_plot_range(self):
        for n, plot_max in ((101, 53), (100, 53), (51, 29), (53, 29), (64, 35), (1, 3)):
            with self.subTest(n=n):
                s, _ = run(n, lambda i, j: (1.0, 0.0))
                self.assertEqual((s.PlotMin, s.PlotMax), (-plot_max, plot_max))
                self.assertEqual(s.AxisMinText, str(-plot_max))

    def test_quantities_and_sampling(self):
        for view, want in ((6, 25.0), (3, 5.0), (4, 3.0), (5, 4.0)):
            with self.subTest(view=view):
                s, _ = run(3, lambda i, j: (3.0, 4.0), view=view)
                self.assertEqual(s.ZData[2][2], want)
        s, _ = run(101, lambda i, j: (float(i), 0.0), step_xy=3)
        self.assertEqual((s.PointsX, s.EndX, s.ZData[34][1]), (34, 99, 100.0))
        s, _ = run(11, lambda i, j: (float(j), 0.0), step_xy=2.5)
        # rows 1, 3.5, 6, 8.5, 11 are read as 1, 4, 6, 8, 11
        self.assertEqual([s.ZData[1][j] for j in range(1, s.PointsY + 1)], [1, 4, 6, 8, 11])
        self.assertEqual((s.StepX, s.PointsX, s.GridY[2]), (2, 6, 2.5))

    def test_db_and_normalised_db(self):
        values = {1: 1.0, 2: 0.1, 3: 0.001, 4: 0.0, 5: -1.0}
        s, _ = run(5, lambda i, j: (values[j], 0.0), view=4, db_transformation=1,
                   lower_cutoff=40, contour=10)
        self.assertEqual([round(s.ZData[1][j], 9) for j in range(1, 6)], [0, -20, -40, -40, -40])
        self.assertEqual((s.ZMin, s.LevelBottom), (-40, -4))
        values = {1: 2.0, 2: 0.2, 3: 0.01, 4: 0.019, 5: 0.0}
        s, c = run(5, lambda i, j: (values[j], 0.0), view=4, db_transformation=1,
                   normalization=1, lower_cutoff=40, contour=10)
        self.assertEqual([round(s.ZData[1][j], 9) for j in range(1, 6)], [0, -0.5, -1, -1, -1])
        self.assertEqual((s.ZMax, s.ZMin, s.LevelTop), (0, -40, 0))
        self.assertEqual(ref.base_contour_step(s, c), 0.25)

    def test_view_matrix(self):
        s, _ = run(3, lambda i, j: (float(i * j), 0.0), azimuthal=180, elevation=90)
        self.assertEqual((s.ViewM11, s.ViewM12, s.ViewM21, s.ViewM22, s.ViewM23),
                         (1, 0, 0, 1, 0))
        self.assertEqual((s.ViewM31, s.ViewM32, s.ViewM33), (0, 0, 1))
        self.assertEqual((s.ProjectedX[3][1], s.ProjectedY[3][1]), (1, -1))
        s, _ = run(3, lambda i, j: (2.0, 0.0), azimuthal=0, elevation=0, height_factor=1)
        self.assertAlmostEqual(s.ProjectedX[3][1], -1, places=9)
        self.assertAlmostEqual(s.ProjectedY[3][1], 2, places=9)
        s, _ = run(3, lambda i, j: (1.0, 0.0), azimuthal=225, elevation=45)
        self.assertAlmostEqual(s.ViewM21, 0.5, places=5)
        self.assertAlmostEqual(s.ViewM31, -0.5, places=5)
        self.assertTrue(0 < abs(math.sin(180 * ref.DEGREE_FACTOR)) < 1e-9)

    def test_peak_hides_the_points_behind_it(self):
        s, _ = run(5, lambda i, j: (2.0 if (i, j) == (3, 3) else 0.0, 0.0), height_factor=1,
                   azimuthal=225, elevation=20)
        ref.compute_visibility(s)
        hidden = {(i, j) for i in range(1, 6) for j in range(1, 6) if s.VisibilityTable[i][j] < 0}
        self.assertEqual(hidden, {(4, 4), (5, 5)})

    def test_flat_surface_hides_interior_points(self):
        # gap 0 at the own column meets both bounds when the tolerance is 0
        s, _ = run(4, lambda i, j: (0.5, 0.0))
        ref.compute_visibility(s)
        self.assertEqual(s.VisibilityTable[2][2], -1)
        self.assertEqual(s.VisibilityTable[1][1], 1)

    def test_contour_cells(self):
        cases = [
            ("tie draws three-four first", (1, -1, 1, -1),
             [((0.5, 1.0), (0.0, 0.5)), ((0.5, 0.0), (1.0, 0.5))]),
            ("crossing four nearer draws one-four first", (1, -3, 1, -1),
             [((0.25, 0.0), (0.0, 0.5)), ((1.0, 0.75), (0.5, 1.0))]),
            ("corner on the level cuts it off", (0, 1, 1, 1), "tiny"),
            ("corner on the level below all", (0, -1, -1, -1), []),
        ]
        for name, values, want in cases:
            with self.subTest(name):
                s = cell(values)
                s.LevelTop, s.LevelBottom = 0, 0
                out = Recorder()
                c = Settings("", 2, figure="two")
                ref.draw_contours(s, c, None, 1.0)  # no file: draws nothing
                ref.draw_contours(s, c, out, 1.0)
                segs = out.records[4::2]  # after the frame, each contour record twice
                if want == "tiny":
                    self.assertEqual(len(segs), 1)
                    (x1, y1), (x2, y2) = segs[0]
                    self.assertAlmostEqual(x1, 1e-6, places=9)
                    self.assertAlmostEqual(y2, 1e-6, places=9)
                else:
                    self.assertEqual(segs, want)

    def test_wireframe_and_graphp(self):
        s, c = run(4, lambda i, j: (float(i + j), 0.0))
        out = ref.XYFile("C:\\out\\run1.xyb", "", "", s)
        c.figure = "one"
        ref.draw_wireframe(s, c, out)
        self.assertEqual(out.line_count, 3 * (4 * 3 + 4 * 3))
        lines = ref.graphp_lines(s, out.path, out.line_count)
        self.assertEqual(len(lines), 475)
        self.assertEqual(lines[19], " 72")
        self.assertEqual(lines[79], "C:\\out\\run1.xyb")
        self.assertEqual(lines[472], "@1C:\\out\\run1.xyb xmin=-5,xmax=5,ymin=-5,ymax=5")
        self.assertEqual(lines[133], "-7.002801120448179 -5 -7.002801120448179 -5  0 0")
        self.assertEqual(lines[135], "7.002801120448179 5 7.002801120448179 5  10 10")
        self.assertEqual((lines[160], lines[258], lines[474]),
                         ("[Aixs LogScales]", "FileOprator", "[End of file]"))


if __name__ == "__main__":
    unittest.main()
