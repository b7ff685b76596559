// ProjectGrid: the parallel projection of the sampled surface.
//
// Notation. Grid-plane coordinates (X, Y) are the plot coordinates of GridX/GridY; H is a height
// already scaled by ScaleHeight. The view turns the grid plane about the vertical axis by the
// azimuth and tilts it toward the viewer by the elevation (the formulas of ScaleHeight and of the
// projection live in core/view_transform.h, which every stage reads):
//
//   row 1, picture x:       ViewM11 = -cos az          ViewM12 =  sin az          (no height term)
//   row 2, picture y:       ViewM21 = -sin el sin az   ViewM22 = -sin el cos az   ViewM23 = cos el
//   row 3, toward viewer:   ViewM31 =  cos el sin az   ViewM32 =  cos el cos az   ViewM33 = sin el
//
// A proper rotation: row 3 is row 1 x row 2, the unit vector from the surface toward the viewer
// that the visibility test walks along. A point projects to
//
//   SX = ViewM11 (X - CenterX) + ViewM12 (Y - CenterY)
//   SY = (ViewM21 (X - CenterX) + ViewM22 (Y - CenterY)) + ViewM23 (H - BaseZ)
//
// with y growing upward; the drawing routines negate it for the picture.
//
// Cases. Azimuth exactly 180 with elevation exactly 90 is the straight top view of "2D Contour":
// its sines and cosines are set exactly (0, -1, 1, 0), so the picture is (dx, dy) and heights have
// no effect. Every other pair, 540 or 90.0001 included, goes through kDegreeFactor and keeps the
// small residues that factor leaves.

#include "view3d/projection.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/number.h"
#include "core/parallel_ranges.h"
#include "view3d/sampled_grid.h"

namespace qbem {

namespace {
constexpr int kMinColumnsPerRun = 16;
}  // namespace

void ProjectGrid(const SessionSettings& settings, const SampledField& field, ViewState& view) {
  const SampledGrid grid = CheckSampledGrid(settings, field, "ProjectGrid");
  view.ProjectedX.Allocate(grid.data_x, grid.data_y);
  view.ProjectedY.Allocate(grid.data_x, grid.data_y);

  view.CenterX = (field.OriginX + field.EndX) / 2;
  view.CenterY = (field.OriginY + field.EndY) / 2;
  view.BaseZ = 0;

  if (settings.Azimuthal == 180 && settings.Elevation == 90) {
    view.SinAzimuth = 0;
    view.CosAzimuth = -1;
    view.SinElevation = 1;
    view.CosElevation = 0;
  } else {
    const double azimuth = settings.Azimuthal * kDegreeFactor;
    const double elevation = settings.Elevation * kDegreeFactor;
    view.SinAzimuth = std::sin(azimuth);
    view.CosAzimuth = std::cos(azimuth);
    view.SinElevation = std::sin(elevation);
    view.CosElevation = std::cos(elevation);
  }

  view.ViewM11 = -view.CosAzimuth;
  view.ViewM12 = view.SinAzimuth;
  view.ViewM21 = -view.SinElevation * view.SinAzimuth;
  view.ViewM22 = -view.SinElevation * view.CosAzimuth;
  view.ViewM23 = view.CosElevation;
  view.ViewM31 = view.CosElevation * view.SinAzimuth;
  view.ViewM32 = view.CosElevation * view.CosAzimuth;
  view.ViewM33 = view.SinElevation;

  const ViewTransform transform(view, settings.HeightFactor);
  const double* grid_x = field.GridX.data();
  const double* grid_y = field.GridY.data();
  const int points_y = grid.points_x > 0 ? grid.points_y : 0;
  if (points_y == 0) return;
  // Columns in runs on the kept worker threads: each point's projection is its own.
  ParallelRanges(1, grid.points_x + 1, kMinColumnsPerRun, [&](int, int first, int last) {
    for (int i = first; i < last; ++i) {
      const double* z_column = &field.ZData(i, 0);
      double* px = &view.ProjectedX(i, 0);
      double* py = &view.ProjectedY(i, 0);
      for (int j = 1; j <= points_y; ++j) {
        px[j] = transform.PictureX(grid_x[i], grid_y[j]);
        py[j] = transform.PictureY(grid_x[i], grid_y[j], transform.ScaleHeight(z_column[j]));
      }
    }
  });
}

// |SX| <= |dx| + |dy| and |SY| <= |dx| + |dy| + |H|, the matrix entries being at most 1 and dx, dy
// at most the grid's extent; so the largest |H| plus the extent bounds every projected coordinate.
void CheckHeightFactor(const Session& session, double multiple, std::string_view box_text) {
  const SampledGrid grid = CheckSampledGrid(session, "CheckHeightFactor");
  // The largest of the runs' largest: fmax passes over NaN, so the order does not matter.
  std::vector<double> run_largest(
      static_cast<std::size_t>(std::max(ParallelRuns(1, grid.points_x + 1, kMinColumnsPerRun), 1)), 0.0);
  ParallelRanges(1, grid.points_x + 1, kMinColumnsPerRun, [&](int run, int first, int last) {
    double largest = 0;
    for (int i = first; i < last; ++i) {
      const double* z = &session.ZData(i, 0);
      for (int j = 1; j <= grid.points_y; ++j) largest = std::fmax(largest, std::fabs(z[j] - session.BaseZ));
    }
    run_largest[static_cast<std::size_t>(run)] = largest;
  });
  double largest = 0;
  for (double run : run_largest) largest = std::fmax(largest, run);
  const double factor = session.HeightFactor * multiple;
  const double height = largest == 0 ? 0 : std::fabs(factor) * largest;
  const double extent = std::fabs(session.EndX) + std::fabs(session.EndY) + std::fabs(session.BaseZ);
  if (std::isfinite(factor) && height + extent <= kMaxPictureCoordinate) return;
  std::string what = "\"Height Factor\" is \"" + std::string(box_text) + "\": ";
  if (multiple != 1) what += "times " + NumberToText(multiple) + " for the six-figure wireframe, ";
  throw Error(what + "the 3D view's heights would reach " +
              (std::isfinite(height) ? NumberToText(height) : std::string("beyond the range of numbers")) +
              ", more than a picture can draw (" + NumberToText(kMaxPictureCoordinate) +
              "); enter a smaller height factor");
}

}  // namespace qbem
