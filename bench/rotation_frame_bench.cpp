// One frame of turning a wireframe with Hidden Line: the view moves by one degree of azimuth, then
// ProjectGrid, ComputeVisibility, the clipped DrawWireframe into the display list and the painting
// of that list into an image of the two-figure window's picture (267 x 251). Arguments: points per
// side (101, 201, 401), height factor (10, 80), threads of the visibility test (0: all cores, 2).
// Named BM_RotationFrame/<points>/<height factor>/<threads>; wall time per frame.
#ifdef QBEM_WITH_RENDER
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <memory>

#include "core/controls.h"
#include "core/session.h"
#include "overview/figures.h"
#include "render/figure_render.h"
#include "view3d/projection.h"
#include "view3d/visibility.h"
#include "view3d/wireframe.h"

namespace {

using namespace qbem;

// A normalised TE11-like amplitude: the Bessel bump of the first order inside the guide's circle.
std::unique_ptr<Session> FieldSession(int n, double height_factor) {
  auto s = std::make_unique<Session>();
  s->DataX = n;
  s->DataY = n;
  s->StepX = 1;
  s->StepY = 1;
  s->PointsX = n;
  s->PointsY = static_cast<int16_t>(n);
  s->GridX.Allocate(n);
  s->GridY.Allocate(n);
  s->ZData.Allocate(n, n);
  for (int k = 1; k <= n; ++k) s->GridX(k) = s->GridY(k) = k - 1;
  s->EndX = n - 1;
  s->EndY = n - 1;
  const double c = (n - 1) / 2.0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const double x = (i - 1 - c) / c, y = (j - 1 - c) / c, r = std::hypot(x, y);
      const double z = r > 1 ? 0 : std::abs(std::cyl_bessel_j(1.0, 1.8412 * r) * (r == 0 ? 0 : x / r)) / 0.5819;
      s->ZData(i, j) = z;
    }
  }
  s->ZMax = 1;
  s->ZMin = 0;
  s->Azimuthal = 225;
  s->Elevation = 45;
  s->HeightFactor = height_factor;
  s->BisectionSteps = 1;
  s->PlotMin = -(n / 2);
  s->FigureNumber = 1;
  return s;
}

void BM_RotationFrame(benchmark::State& state) {
  static int argc = 1;
  static char arg0[] = "qbem_bench";
  static char* argv[] = {arg0, nullptr};
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);  // fonts and images need one; it lives as long as the process
  }
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(2));
  auto s = FieldSession(n, static_cast<double>(state.range(1)));
  Controls controls;
  controls.Option1 = true;  // two figures: the wireframe in the left picture
  controls.chkHiddenLine = 1;
  Figures figures;
  Picture& picture = figures.DoubleFigs.LoadPicture(1);
  picture.Scale(-50, -50, 50, 50);
  std::size_t segments = 0;
  for (auto _ : state) {
    s->Azimuthal = std::fmod(static_cast<double>(s->Azimuthal) + 1, 360);
    ProjectGrid(*s);
    ComputeVisibility(*s, threads);
    picture.Cls();
    DrawWireframe(*s, controls, figures, nullptr);
    QImage image = ui::renderPicture(picture, QSize(267, 251));
    benchmark::DoNotOptimize(image.constBits());
    segments = picture.segments().size();
  }
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RotationFrame)
    ->ArgsProduct({{101, 201, 401}, {10, 80}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
#endif
