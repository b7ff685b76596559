#pragma once
// The one session fixture of the drawing stages' tests and benchmarks: the Session as
// ReadFieldData leaves it for a grid whose height at plot point (x, y) is z(x, y), and the view of
// the boxes. Projecting it (ProjectGrid) is the next stage, which the caller runs.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/number.h"
#include "core/session.h"

namespace qbem::testing {

struct GridSetup {
  int data = 41;          // grid points per side of the field file (DataX = DataY)
  double step = 1;        // the step box: StepX rounds it half to even, StepY keeps it
  double interval = 0.1;  // ContourInterval, also the ContourStep handed over
  double azimuth = 225;   // view angles in degrees; 180 with 90 is the exact top view
  double elevation = 45;
  double height_factor = 1;
  // The plot range -plot_max..plot_max; 0: as the reader sets it from the grid, data / 2 rounded
  // half to even, + 3.
  int plot_max = 0;
};

// Sampled with StepX and StepY from OriginX = OriginY = 0, ZData(i, j) = z(GridX(i), GridY(j)),
// ZMax and ZMin from the values, the levels of the interval, the plot range, the remainders,
// figure 1, one round of bisection and no line written yet.
template <typename ZOf>
void FillSession(Session& s, const GridSetup& setup, ZOf z) {
  s.DataX = setup.data;
  s.DataY = setup.data;
  s.StepX = ToInt16(setup.step);
  s.StepY = setup.step;
  const int points_x = static_cast<int>(std::floor((setup.data - 1) / double(s.StepX))) + 1;
  const int points_y = static_cast<int>(std::floor((setup.data - 1) / setup.step)) + 1;
  s.PointsX = points_x;
  s.PointsY = static_cast<int16_t>(points_y);
  s.OriginX = 0;
  s.OriginY = 0;
  s.GridX.Allocate(setup.data);
  s.GridY.Allocate(setup.data);
  s.ZData.Allocate(setup.data, setup.data);
  for (int i = 1; i <= points_x; ++i) s.GridX(i) = (i - 1) * static_cast<double>(s.StepX);
  for (int j = 1; j <= points_y; ++j) s.GridY(j) = (j - 1) * setup.step;
  s.EndX = s.GridX(points_x);
  s.EndY = s.GridY(points_y);
  double zmax = -std::numeric_limits<double>::infinity(), zmin = std::numeric_limits<double>::infinity();
  for (int i = 1; i <= points_x; ++i) {
    for (int j = 1; j <= points_y; ++j) {
      const double v = z(s.GridX(i), s.GridY(j));
      s.ZData(i, j) = v;
      zmax = std::max(zmax, v);
      zmin = std::min(zmin, v);
    }
  }
  s.ZMax = zmax;
  s.ZMin = zmin;
  s.ContourInterval = setup.interval;
  s.ContourStep = setup.interval;
  s.LevelTop = std::floor(zmax / setup.interval);
  s.LevelBottom = std::floor(zmin / setup.interval);
  s.PlotMax = static_cast<int16_t>(setup.plot_max != 0 ? setup.plot_max : ToInt16(setup.data / 2.0) + 3);
  s.PlotMin = -s.PlotMax;
  s.RemainderX = std::fmod(setup.data - 1, static_cast<double>(s.StepX));
  s.RemainderY = static_cast<int16_t>(std::fmod(setup.data - 1, RoundHalfEven(setup.step)));
  s.FigureNumber = 1;
  s.Azimuthal = setup.azimuth;
  s.Elevation = setup.elevation;
  s.HeightFactor = setup.height_factor;
  s.BisectionSteps = 1;
  s.LineCount = 0;
}

}  // namespace qbem::testing
