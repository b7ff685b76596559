// The 3D view's stages on grids of 201, 401 and 801 points per side: ProjectGrid and
// ComputeVisibility in points per second (the table on one thread and on one per core, and the
// plain search without shortcuts for comparison), the walk of one line of sight in time per
// crossing of a grid line, ComputeVisibility across views up to 2001 points per side, and
// DrawWireframe in segments per second, plain, clipped and plain with an XY data file being written.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/controls.h"
#include "core/parallel_for.h"
#include "core/session.h"
#include "export/xy_data_file.h"
#include "overview/figures.h"
#include "support/view3d_support.h"
#include "view3d/projection.h"
#include "view3d/sampled_grid.h"
#include "view3d/sightline.h"
#include "view3d/visibility.h"
#include "view3d/wireframe.h"

namespace {

using namespace qbem;

// A TE11-like pattern: the squared first-order Bessel bump with its side rings over two Gaussians,
// normalised to a maximum of 1, on a grid of n points per side with step 1, seen from the
// viewer's default view (225/45) at the given height factor (10 by default, 100 for the third
// wireframe of six figures).
std::unique_ptr<Session> MakeSession(int n, double height_factor = 10) {
  auto s = std::make_unique<Session>();
  const double scale = 60.0 / (n - 1);
  qbem::testing::FillSession(*s, {.data = n, .height_factor = height_factor, .plot_max = n / 2},
                             [scale](double grid_x, double grid_y) {
                               const double x = grid_x * scale, y = grid_y * scale;
                               const double dx = x - 30, dy = y - 27, r = std::sqrt(dx * dx + dy * dy);
                               const double j1 = r == 0 ? 0.5 : std::cyl_bessel_j(1.0, 0.35 * r) / (0.35 * r);
                               const double g =
                                   std::exp(-((x - 15) * (x - 15) + (y - 40) * (y - 40)) / 40) +
                                   0.6 * std::exp(-((x - 45) * (x - 45) + (y - 12) * (y - 12)) / 25);
                               return 4 * j1 * j1 + g;
                             });
  const double zmax = s->ZMax;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) s->ZData(i, j) /= zmax;
  }
  s->ZMin = s->ZMin / zmax;
  s->ZMax = 1;
  return s;
}

void BM_ProjectGrid(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto s = MakeSession(n);
  for (auto _ : state) {
    ProjectGrid(*s);
    benchmark::DoNotOptimize(s->ProjectedY.data());
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_ProjectGrid)->Arg(201)->Arg(401)->Arg(801)->Unit(benchmark::kMillisecond);

// range(1): threads, 0 for one per core (nproc), -1 for ComputeVisibility's own choice;
// range(2): height factor.
void BM_ComputeVisibility(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = state.range(1) == 0    ? HardwareThreads()
                      : state.range(1) == -1 ? 0
                                             : static_cast<int>(state.range(1));
  auto s = MakeSession(n, static_cast<double>(state.range(2)));
  ProjectGrid(*s);
  for (auto _ : state) {
    ComputeVisibility(*s, threads);
    benchmark::DoNotOptimize(s->VisibilityTable.data());
  }
  int hidden = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) hidden += s->VisibilityTable(i, j) < 0 ? 1 : 0;
  }
  state.counters["hidden"] = double(hidden) / (double(n) * n);
  state.counters["threads"] = threads;
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_ComputeVisibility)
    ->ArgsProduct({{201, 401, 801}, {1, 0, -1}, {10, 100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The plain search over every column and row for every point, one thread: the yardstick for the
// shortcuts of ComputeVisibility.
void BM_PlainVisibility(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto s = MakeSession(n, static_cast<double>(state.range(1)));
  ProjectGrid(*s);
  for (auto _ : state) {
    Grid2D<std::int8_t> table = test::PlainTable(*s);
    benchmark::DoNotOptimize(table.data());
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_PlainVisibility)->ArgsProduct({{201, 401}, {10, 100}})->Unit(benchmark::kMillisecond);

// The walk of the visibility test line by line, without the height cut or the block bounds (as a
// single TestVisibility searches), on a tilted plane that hides nothing, so every search runs to
// the edge of the grid: the cost of one crossing of a grid line, one thread. range(1): the
// elevation in degrees.
void BM_SightlineWalk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Session s;
  qbem::testing::FillSession(s,
                             {.data = n,
                              .step = 1,
                              .azimuth = 225,
                              .elevation = static_cast<double>(state.range(1)),
                              .height_factor = 1},
                             [](double x, double y) { return x + 2 * y; });
  ProjectGrid(s);
  const SightlineSearch search(s, s, ViewTransform(s, s.HeightFactor),
                               CheckSampledGrid(s, "BM_SightlineWalk"), false);
  // The crossings counted: lines ahead of the point whose crossing lies strictly inside the grid.
  double crossings = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const double x = s.GridX(i), y = s.GridY(j);
      for (int k = 1; k <= n; ++k) {
        const double tc = (s.GridX(k) - x) / s.ViewM31, yc = y + tc * s.ViewM32;
        crossings += tc >= 0 && (yc - s.EndY) * (yc - s.OriginY) < 0 ? 1 : 0;
        const double tr = (s.GridY(k) - y) / s.ViewM32, xr = x + tr * s.ViewM31;
        crossings += tr >= 0 && (xr - s.EndX) * (xr - s.OriginX) < 0 ? 1 : 0;
      }
    }
  }
  int visible = 0;
  for (auto _ : state) {
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        visible += search.Visible(s.GridX(i), s.GridY(j), ScaleHeight(s, s.ZData(i, j)), i, j) ? 1 : 0;
      }
    }
  }
  benchmark::DoNotOptimize(visible);
  state.counters["per_crossing"] = benchmark::Counter(
      crossings * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_SightlineWalk)->ArgsProduct({{201, 401}, {10, 45}})->Unit(benchmark::kMillisecond);

// ComputeVisibility on one thread across views: range(1) the elevation in tenths of a degree
// (5 is 0.5, -450 is -45), range(2) the height factor. The CPU time per point shows how the cost
// grows with the grid at each view (it stays near constant when the total grows as N^2).
void BM_VisibilityAtElevation(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto s = MakeSession(n, static_cast<double>(state.range(2)));
  s->Elevation = static_cast<double>(state.range(1)) / 10;
  ProjectGrid(*s);
  for (auto _ : state) {
    ComputeVisibility(*s, 1);
    benchmark::DoNotOptimize(s->VisibilityTable.data());
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_VisibilityAtElevation)
    ->ArgsProduct({{501, 1001, 2001}, {5, 100, 450, 899, -450}, {10}})
    ->ArgsProduct({{501, 1001, 2001}, {450}, {1, 320}})
    ->Unit(benchmark::kMillisecond);

// range(1): 0 plain, 1 clipped (hidden line), 2 plain with an XY data file being written.
void BM_DrawWireframe(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  auto s = MakeSession(n);
  ProjectGrid(*s);
  if (mode == 1) ComputeVisibility(*s);
  Controls controls;
  controls.Option1 = true;
  controls.chkHiddenLine = mode == 1 ? 1 : 0;
  controls.Check10 = mode == 2 ? 1 : 0;
  Figures figures;
  const std::string path =
      (std::filesystem::temp_directory_path() / ("qbem_bench_" + std::to_string(n) + ".xya")).string();
  for (auto _ : state) {
    figures.DoubleFigs.LoadPicture(1).Cls();
    std::unique_ptr<XYDataFile> xy;
    if (mode == 2) xy = std::make_unique<XYDataFile>(path);
    test::DrawWireframeAsRun(*s, controls, figures, xy.get());
    if (xy) xy->Close();
  }
  if (mode == 2) std::filesystem::remove(path);
  const int64_t segments = int64_t(n) * (n - 1) * 2;
  state.SetItemsProcessed(state.iterations() * segments);
}
BENCHMARK(BM_DrawWireframe)->ArgsProduct({{201, 401, 801}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace
