// DrawContours on the normalised amplitude of a TE11-like field pattern (the transverse field of
// the dominant circular-waveguide mode, zero outside the guide) in the two-figure layout, with and
// without an open XY data file; and the plain loop over every level of every cell for comparison.
// Arguments: points per side, contour interval in thousandths, 1 when the XY data file is open.
// Items are cells.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "contour/contour.h"
#include "overview/figures.h"
#include "support/contour_support.h"

namespace qbem {
namespace {

using contour_support::DrawContoursAllLevels;
using testing::FillSession;

double Te11Amplitude(double x, double y, double half) {
  constexpr double kRoot = 1.8412;  // first zero of J1'
  const double dx = (x - half) / half, dy = (y - half) / half;
  const double r = std::hypot(dx, dy);
  if (r > 1) return 0;
  const double phi = std::atan2(dy, dx);
  const double u = kRoot * r;
  const double radial = u < 1e-9 ? 0.5 : std::cyl_bessel_j(1, u) / u;                  // J1(u)/u
  const double azimuthal = 0.5 * (std::cyl_bessel_j(0, u) - std::cyl_bessel_j(2, u));  // J1'(u)
  const double er = radial * std::sin(phi), ephi = azimuthal * std::cos(phi);
  const double ex = er * std::cos(phi) - ephi * std::sin(phi);
  return std::fabs(ex);
}

// One session per grid size and interval, filled once and normalised by its maximum.
Session MakeSession(int points, double interval) {
  Session s;
  const double half = (points - 1) / 2.0;
  FillSession(s, {.data = points, .step = 1, .interval = interval},
              [&](double x, double y) { return Te11Amplitude(x, y, half); });
  ProjectGrid(s);
  const double zmax = s.ZMax;
  for (int i = 1; i <= points; ++i) {
    for (int j = 1; j <= points; ++j) s.ZData(i, j) /= zmax;
  }
  s.ZMax = 1;
  s.ZMin = s.ZMin / zmax;
  s.LevelTop = std::floor(1 / interval);
  s.LevelBottom = std::floor(s.ZMin / interval);
  return s;
}

template <bool kPlain>
void DrawMap(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  const double interval = static_cast<double>(state.range(1)) / 1000;
  const bool with_file = state.range(2) != 0;
  Session session = MakeSession(points, interval);
  Controls controls;  // "2 Figures", "3D View"
  controls.Check10 = 1;
  Figures figures;
  const auto dir =
      std::filesystem::temp_directory_path() / ("qbem_contour_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::size_t segments = 0;
  for (auto _ : state) {
    state.PauseTiming();
    figures.DoubleFigs.LoadPicture(2).Cls();
    std::unique_ptr<XYDataFile> xy;
    if (with_file) xy = std::make_unique<XYDataFile>((dir / "map.xyc").string());
    session.LineCount = 0;
    state.ResumeTiming();
    if constexpr (kPlain) {
      DrawContoursAllLevels(session, controls, figures, xy.get());
    } else {
      contour_support::DrawMap(session, controls, figures, xy.get());
    }
    state.PauseTiming();
    segments = figures.DoubleFigs.PeekPicture(2).lines().size();
    xy.reset();  // never committed: the temporary goes
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  const int64_t cells = static_cast<int64_t>(points - 1) * (points - 1);
  state.SetItemsProcessed(state.iterations() * cells);
  state.counters["segments"] = static_cast<double>(segments);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int points : {201, 401, 801}) {
    for (int interval : {100, 20}) {
      for (int file : {0, 1}) b->Args({points, interval, file});
    }
  }
  b->ArgNames({"points", "interval_e3", "xy"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(DrawMap<false>)->Name("DrawContours")->Apply(Sizes);
BENCHMARK(DrawMap<true>)->Name("DrawContoursAllLevels")->Apply(Sizes);

}  // namespace
}  // namespace qbem
