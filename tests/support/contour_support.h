#pragma once
// Shared by the contour tests and the contour benchmark, beside the session fixture
// (support/session_fixture.h, then ProjectGrid): the plain contour loop that visits every level of
// both passes in every cell. DrawContours must give the plain loop's display list and records byte for
// byte; the benchmark measures how much faster it is.

#include <cmath>
#include <cstdint>
#include <vector>

#include "contour/contour.h"
#include "core/controls.h"
#include "core/number.h"
#include "core/session.h"
#include "core/view_transform.h"
#include "export/xy_data_file.h"
#include "overview/figures.h"
#include "overview/run_plan.h"
#include "support/session_fixture.h"
#include "view3d/projection.h"

namespace qbem::contour_support {

// DrawContours for the session's FigureNumber and ContourStep, as an exporting run of the controls'
// figure mode hands it over: the file only with "Write" checked, its frame as the run plan's open
// step for that map says.
inline void DrawMap(Session& s, const Controls& c, PictureTargets& figures, XYDataFile* xy,
                    std::vector<ContourPiece>* pieces = nullptr) {
  const RunPlan plan = PlanRun(c, OverviewMode::kExporting);
  bool frame = false, open_frame = false;
  for (const RunStep& step : plan.steps) {
    if (step.kind == StepKind::kOpenFile) open_frame = step.frame;
    if (step.kind == StepKind::kContour && step.figure == s.FigureNumber) frame = open_frame;
  }
  const ContourPass pass{plan.figures, s.FigureNumber, s.ContourStep, c.Check10 == 1 ? xy : nullptr, frame};
  DrawContours(s, s, ViewTransform(s, s.HeightFactor), pass, figures, s.LineCount, pieces);
}

// The plain loop: every level of both passes in every cell, crossings on the signs of the corner
// deltas, the frame on EndX and EndY in the picture of the figure mode.
inline void DrawContoursAllLevels(Session& s, const Controls& c, Figures& figures, XYDataFile* xy) {
  const FigureMode mode = SelectedFigureMode(c);
  int layout = 0;
  if (mode == FigureMode::kOne)
    layout = 1;
  else if (mode == FigureMode::kTwo)
    layout = 2;
  else if (mode == FigureMode::kSix && s.FigureNumber >= 4 && s.FigureNumber <= 6)
    layout = 6;
  if (layout == 0) return;
  Picture& picture = figures.ContourPicture(mode, s.FigureNumber);
  const bool write = c.Check10 == 1 && xy != nullptr;
  const double half_plot_min = s.PlotMin / 2;
  const ViewTransform view(s, s.HeightFactor);
  auto map = [&](double x, double y, double& px, double& py) {
    const double sx = view.PictureX(x, y);
    const double sy = view.FlatY(x, y);
    if (layout == 1) {
      px = sx / 2;
      py = sy / 2 - half_plot_min;
    } else {
      px = sx;
      py = sy;
    }
  };
  auto line = [&](double x1, double y1, double x2, double y2, Rgb colour, int times) {
    picture.Line(x1, -y1, x2, -y2, colour);
    for (int t = 0; t < times && write; ++t) {
      xy->WriteSegmentRecord(x1, y1, x2, y2);
      s.LineCount = s.LineCount + 3;
    }
  };

  double fx[4], fy[4];
  const double frame_x[4] = {0, 0, s.EndX, s.EndX}, frame_y[4] = {0, s.EndY, 0, s.EndY};
  for (int k = 0; k < 4; ++k) map(frame_x[k], frame_y[k], fx[k], fy[k]);
  const int frame_times = (layout == 1 || (layout == 2 && !c.Option8)) ? 1 : 0;
  const int sides[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
  for (const auto& side : sides) {
    line(fx[side[0]], fy[side[0]], fx[side[1]], fy[side[1]], kFrameColour, frame_times);
  }
  if (static_cast<double>(s.ZMax) == s.ZMin) return;

  const double eps = (s.ZMax - s.ZMin) * 0.000001;
  const double step = s.ContourStep;
  const int segment_times = layout == 1 ? 1 : layout == 2 ? 2 : 0;
  const int points_x = static_cast<int>(s.PointsX);
  for (int i = 1; i <= points_x - 1; ++i) {
    const double cx[4] = {s.GridX(i), s.GridX(i + 1), s.GridX(i + 1), s.GridX(i)};
    for (int j = 1; j <= s.PointsY - 1; ++j) {
      const double cy[4] = {s.GridY(j), s.GridY(j), s.GridY(j + 1), s.GridY(j + 1)};
      const double cz[4] = {s.ZData(i, j), s.ZData(i + 1, j), s.ZData(i + 1, j + 1), s.ZData(i, j + 1)};
      for (int pass = 1; pass <= 2; ++pass) {
        const double count = pass == 1 ? s.LevelTop + 1 : -s.LevelBottom - 1;
        for (double n = 1; n <= count; ++n) {
          const double level = pass == 1 ? (n - 1) * step : -n * step;
          double d[4];
          for (int k = 0; k < 4; ++k) {
            d[k] = cz[k] - level;
            if (d[k] == 0) d[k] = -eps;
          }
          double px[4], py[4];
          int crossings = 0;
          auto crossed = [&](int a, int b) { return (d[a] < 0) != (d[b] < 0); };
          if (crossed(0, 1)) {
            px[crossings] = cx[0] - s.StepX * d[0] / (d[1] - d[0]);
            py[crossings++] = cy[0];
          }
          if (crossed(1, 2)) {
            px[crossings] = cx[1];
            py[crossings++] = cy[1] - s.StepY * d[1] / (d[2] - d[1]);
          }
          if (crossed(2, 3)) {
            px[crossings] = cx[2] + s.StepX * d[2] / (d[3] - d[2]);
            py[crossings++] = cy[2];
          }
          if (crossed(3, 0)) {
            px[crossings] = cx[3];
            py[crossings++] = cy[3] + s.StepY * d[3] / (d[0] - d[3]);
          }
          if (crossings < 2) continue;
          Rgb colour = level == 0    ? kLevelZeroColour
                       : level > 0   ? kLevelAboveColour
                       : layout == 6 ? kLevelBelowSixColour
                                     : kLevelBelowColour;
          auto segment = [&](int e, int f) {
            double x1, y1, x2, y2;
            map(px[e], py[e], x1, y1);
            map(px[f], py[f], x2, y2);
            line(x1, y1, x2, y2, colour, segment_times);
          };
          if (crossings == 2) {
            segment(0, 1);
            continue;
          }
          const double d12 = (px[0] - px[1]) * (px[0] - px[1]) + (py[0] - py[1]) * (py[0] - py[1]);
          const double d14 = (px[0] - px[3]) * (px[0] - px[3]) + (py[0] - py[3]) * (py[0] - py[3]);
          if (d12 > d14) {
            segment(0, 3);
            segment(1, 2);
          } else {
            segment(2, 3);
            segment(0, 1);
          }
        }
      }
    }
  }
}

}  // namespace qbem::contour_support
