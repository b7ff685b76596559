#pragma once
// Hand-made sampled grids for the 3D view's tests and benchmarks (the session as ReadFieldData
// leaves it), the plain visibility search that the fast one must agree with, and the wireframe
// drawn as a run hands it over.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/controls.h"
#include "core/number.h"
#include "core/picture.h"
#include "core/session.h"
#include "core/view_transform.h"
#include "export/xy_data_file.h"
#include "support/session_fixture.h"
#include "view3d/projection.h"
#include "view3d/wireframe.h"

namespace qbem::test {

// A rippled field pattern on a grid of 0..60: the rings of a squared Bessel function (a
// TE11-like bump with side lobes) over a tilted pair of Gaussians, so many points lie behind ridges.
inline double RippledPattern(double x, double y) {
  const double dx = x - 30, dy = y - 27;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double j1 = r == 0 ? 0.5 : std::cyl_bessel_j(1.0, 0.35 * r) / (0.35 * r);
  const double g1 = std::exp(-((x - 15) * (x - 15) + (y - 40) * (y - 40)) / 40);
  const double g2 = 0.6 * std::exp(-((x - 45) * (x - 45) + (y - 12) * (y - 12)) / 25);
  return 4 * j1 * j1 + g1 + g2;
}

// The visibility test step by step over every column and every row, with no shortcut: the
// answer the fast search must give bit for bit.
inline bool PlainVisible(const Session& s, double x, double y, double z) {
  const auto height = [&](int i, int j) { return ScaleHeight(s, s.ZData(i, j)); };
  const double eps = (s.ZMax - s.ZMin) * s.HeightFactor / 10000;
  double gap_min = 1e9, gap_max = -1e9;
  int count = 0;
  const int px = static_cast<int>(s.PointsX), py = s.PointsY;
  if (!(std::fabs(s.ViewM31) < 1e-9)) {
    for (int c = 1; c <= px; ++c) {
      const double t = (s.GridX(c) - x) / s.ViewM31;
      if (t < 0) continue;
      const double yy = y + t * s.ViewM32;
      if (!((yy - s.EndY) * (yy - s.OriginY) < 0)) continue;
      ++count;
      int cj = static_cast<int>(std::floor((yy - s.OriginY) / s.StepY + 1.00001));
      if (cj == py) cj = py - 1;
      const double z1 = height(c, cj), z2 = height(c, cj + 1);
      const double zs = z1 + (z2 - z1) * (yy - s.GridY(cj)) / s.StepY;
      const double d = (z + t * s.ViewM33) - zs;
      if (d < gap_min) gap_min = d;
      if (d > gap_max) gap_max = d;
    }
    if (count >= 2 && gap_min <= -eps && gap_max >= eps) return false;
  }
  if (!(std::fabs(s.ViewM32) < 1e-9)) {
    for (int r = 1; r <= py; ++r) {
      const double t = (s.GridY(r) - y) / s.ViewM32;
      if (t < 0) continue;
      const double xx = x + t * s.ViewM31;
      if (!((xx - s.EndX) * (xx - s.OriginX) < 0)) continue;
      ++count;
      int ci = static_cast<int>(std::floor((xx - s.OriginX) / s.StepX + 1.00001));
      if (ci == px) ci = px - 1;
      const double z1 = height(ci, r), z2 = height(ci + 1, r);
      const double zs = z1 + (z2 - z1) * (xx - s.GridX(ci)) / s.StepX;
      const double d = (z + t * s.ViewM33) - zs;
      if (d < gap_min) gap_min = d;
      if (d > gap_max) gap_max = d;
    }
  }
  if (count < 2) return true;
  return gap_min > -eps || gap_max < eps;
}

// The grid points that `table` marks hidden, in order.
inline std::vector<std::pair<int, int>> HiddenPoints(const Grid2D<std::int8_t>& table, const Session& s) {
  std::vector<std::pair<int, int>> hidden;
  for (int i = 1; i <= static_cast<int>(s.PointsX); ++i) {
    for (int j = 1; j <= s.PointsY; ++j) {
      if (table(i, j) < 0) hidden.emplace_back(i, j);
    }
  }
  return hidden;
}
// VisibilityTable as the plain search fills it.
inline Grid2D<std::int8_t> PlainTable(const Session& s) {
  Grid2D<std::int8_t> table;
  table.Allocate(s.ZData.upper_i(), s.ZData.upper_j());
  for (int i = 1; i <= static_cast<int>(s.PointsX); ++i) {
    for (int j = 1; j <= s.PointsY; ++j) {
      const bool visible = PlainVisible(s, s.GridX(i), s.GridY(j), ScaleHeight(s, s.ZData(i, j)));
      table(i, j) = static_cast<std::int8_t>(visible ? 1 : -1);
    }
  }
  return table;
}

// The pass an Overview run of the controls' figure mode hands DrawWireframe for the session's
// FigureNumber: the file only with "Write" checked, Hidden Line as its box says.
inline WireframePass RunPass(const Session& s, const Controls& c, XYDataFile* xy, int thread_count = 0) {
  WireframePass pass;
  pass.mode = SelectedFigureMode(c);
  pass.figure = s.FigureNumber;
  pass.xy = c.Check10 == 1 ? xy : nullptr;
  pass.hidden_line = c.chkHiddenLine == 1;
  pass.bisection_steps = s.BisectionSteps;
  pass.thread_count = thread_count;
  return pass;
}

// DrawWireframe and DrawClippedSegment with that pass and the view at the HeightFactor of the
// moment.
inline void DrawWireframeAsRun(Session& s, const Controls& c, PictureTargets& figures, XYDataFile* xy,
                               int thread_count = 0, std::vector<float>* line_heights = nullptr) {
  WireframePass pass = RunPass(s, c, xy, thread_count);
  pass.line_heights = line_heights;
  DrawWireframe(s, s, s, ViewTransform(s, s.HeightFactor), pass, figures, s.LineCount);
}
inline void DrawClippedSegmentAsRun(Session& s, const Controls& c, PictureTargets& figures, XYDataFile* xy,
                                    const WireSegment& segment, SegmentDirection direction, int i, int j) {
  DrawClippedSegment(s, s, s, ViewTransform(s, s.HeightFactor), RunPass(s, c, xy), figures, s.LineCount,
                     segment, direction, i, j);
}

}  // namespace qbem::test
